# The pages of the PIN change and token label dialogs.
zv_add_qt_test(frontend_pin_label_pages_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/change_pin_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/change_label_page_test.cpp
  LIBS zv_frontend_primitives Qt5::Svg)
