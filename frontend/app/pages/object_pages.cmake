# The certificates page and the object information page.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/certificates.cpp ${CMAKE_CURRENT_LIST_DIR}/certificates.h
  ${CMAKE_CURRENT_LIST_DIR}/certificate_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_info.cpp ${CMAKE_CURRENT_LIST_DIR}/object_info.h
  ${CMAKE_CURRENT_LIST_DIR}/object_page_support.cpp ${CMAKE_CURRENT_LIST_DIR}/object_page_support.h)
