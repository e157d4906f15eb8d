# The certificates page and the object information page on the stand-in's
# demo tokens (plus a few tokens the test makes); one backend per process.
zv_add_qt_test(frontend_app_object_pages_test
  SOURCES object_pages_test.cpp object_pages_support.cpp
  LIBS zv_frontend_app zv_demo_backend_test_support zv_frontend_test_support)
add_dependencies(frontend_app_object_pages_test zvpkcs11vpx zv-softtoken zv_catalogues)

# The same pages through the real main window (support/main_window_fixture.h).
# Its import and deletion use the object dialogs' helpers and data
# (object_dialogs.cmake).
zv_add_qt_test(frontend_app_certificates_window_test
  SOURCES
    certificates_window_test.cpp
    object_dialogs_test_support.cpp
    ${PROJECT_SOURCE_DIR}/tests/backend/interface/object_test_support.cpp
  LIBS zv_main_window_test_support zv_frontend_test_support zv_interface_test_support ${CMAKE_DL_LIBS})
target_compile_definitions(frontend_app_certificates_window_test PRIVATE ${ZV_OBJECT_DIALOG_TEST_DATA})

find_package(OpenSSL 3 REQUIRED)
# The information pages as the X screen shows them (a private Xvfb): the
# settled page against the same page painted anew, at several widths.
zv_add_qt_test(frontend_app_first_paint_test OWN_DISPLAY
  SOURCES
    first_paint_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/backend/interface/object_test_support.cpp
  LIBS zv_main_window_test_support zv_interface_test_support OpenSSL::Crypto ${CMAKE_DL_LIBS})
