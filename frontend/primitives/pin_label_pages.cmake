# The pages of the PIN change and token label dialogs.
target_sources(zv_frontend_primitives PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/change_pin_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/change_label_page.cpp)
