zv_add_qt_test(frontend_window_shell_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/token_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/token_list_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_progress_bar_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/side_panel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/context_area_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_widgets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_shell_screenshots_test.cpp
  LIBS zv_frontend_primitives Qt5::Svg)
