# The "About device" page and its fields.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/device_info.cpp ${CMAKE_CURRENT_LIST_DIR}/device_info_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_info.h)
