# The "Administration" page, its action rows and the dialogs it opens.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/administration.cpp ${CMAKE_CURRENT_LIST_DIR}/administration.h
  ${CMAKE_CURRENT_LIST_DIR}/administration_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/administration_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/administration_openers.cpp)
