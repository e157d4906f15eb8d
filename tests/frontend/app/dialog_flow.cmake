# The PIN prompt and the login gate of the token dialogs; CTest runs each case
# in a process of its own, each starting the backend once.
zv_add_qt_test(frontend_app_ask_pin_dialog_test
  SOURCES ask_pin_dialog_test.cpp
  LIBS zv_frontend_app zv_interface_test_support)
add_dependencies(frontend_app_ask_pin_dialog_test zvpkcs11vpx zv-softtoken)
