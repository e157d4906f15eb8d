# The dialog frame, its buttons, status page, PIN inputs and PIN prompt, and
# the sample dialogs saved as pictures.
zv_add_qt_test(frontend_dialog_frame_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/text_button_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pin_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ask_pin_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sample_dialog_test.cpp
  LIBS zv_frontend_primitives Qt5::Svg)
