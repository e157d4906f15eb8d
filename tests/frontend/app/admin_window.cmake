# The administration page and its dialogs through the real main window on the
# stand-in; CTest runs each case in a process of its own.
zv_add_qt_test(frontend_app_admin_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/admin_window_test.cpp
  LIBS zv_main_window_test_support zv_frontend_test_support zv_interface_test_support)
