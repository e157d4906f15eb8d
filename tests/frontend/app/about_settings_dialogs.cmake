# The settings and about dialogs on the real backend over the stand-in; CTest
# runs each case in a process of its own, each starting the backend once.
zv_add_qt_test(frontend_app_settings_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_dialog_test.cpp
  LIBS zv_frontend_app zv_interface_test_support)
add_dependencies(frontend_app_settings_dialog_test zvpkcs11vpx zv-softtoken zv_catalogues)
