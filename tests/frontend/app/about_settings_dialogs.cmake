# The settings and about dialogs on the real backend over the stand-in; CTest
# runs each case in a process of its own, each starting the backend once.
zv_add_qt_test(frontend_app_settings_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_dialog_test.cpp
  LIBS zv_frontend_app zv_demo_backend_test_support)
add_dependencies(frontend_app_settings_dialog_test zvpkcs11vpx zv-softtoken zv_catalogues)

# Through the real main window (support/main_window_fixture.h): control mode
# kept across a restart, the about links, and every page and dialog in Russian.
zv_add_qt_test(frontend_app_about_settings_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_settings_window_test.cpp ${PROJECT_SOURCE_DIR}/tests/frontend/support/url_catcher.h
  LIBS zv_main_window_test_support zv_interface_test_support)
zv_add_qt_test(frontend_app_russian_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/russian_screens_test.cpp
  LIBS zv_main_window_test_support zv_frontend_test_support zv_interface_test_support)

# A failing slot logs the exception's text; no backend is started.
zv_add_qt_test(frontend_app_failure_log_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/failure_log_test.cpp
  LIBS zv_frontend_app)
