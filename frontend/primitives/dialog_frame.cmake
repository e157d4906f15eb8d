# The dialog frame and what its pages are built from: text buttons, the
# status page, text and PIN inputs and the PIN prompt.
target_sources(zv_frontend_primitives PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/text_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_dialog_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_line_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_pin_watch_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_pin_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_pin_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ask_pin_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ask_pin.cpp)
