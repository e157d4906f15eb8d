# The PIN and label dialogs through the real main window (support/main_window_fixture.h);
# CTest runs each case in a process of its own.
zv_add_qt_test(frontend_app_pin_dialogs_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_dialogs_window_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/backend/interface/object_test_support.cpp
  LIBS zv_main_window_test_support zv_demo_backend_test_support ${CMAKE_DL_LIBS})

# Typed PINs and a container password leave no copy: a core of the test
# process (gdb's gcore) is searched once the dialogs have closed.
zv_add_qt_test(frontend_app_pin_copies_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_copies_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_dialogs_test_support.cpp
    ${PROJECT_SOURCE_DIR}/tests/backend/interface/object_test_support.cpp
  LIBS zv_main_window_test_support zv_frontend_test_support zv_demo_backend_test_support zv_interface_test_support
    ${CMAKE_DL_LIBS})
target_compile_definitions(frontend_app_pin_copies_test PRIVATE ${ZV_OBJECT_DIALOG_TEST_DATA})
