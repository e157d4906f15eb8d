# The PIN and label dialogs through the real main window (support/main_window_fixture.h);
# CTest runs each case in a process of its own.
zv_add_qt_test(frontend_app_pin_dialogs_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_dialogs_window_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/backend/interface/object_test_support.cpp
  LIBS zv_main_window_test_support zv_demo_backend_test_support ${CMAKE_DL_LIBS})
