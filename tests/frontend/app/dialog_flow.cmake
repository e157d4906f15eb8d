# The PIN prompt and the login gate of the token dialogs; CTest runs each case
# in a process of its own, each starting the backend once.
zv_add_qt_test(frontend_app_ask_pin_dialog_test
  SOURCES ask_pin_dialog_test.cpp
  LIBS zv_frontend_app zv_demo_backend_test_support zv_frontend_test_support)
add_dependencies(frontend_app_ask_pin_dialog_test zvpkcs11vpx zv-softtoken)

# The PIN change, PIN unblock and label dialogs; pkcs11-tool reads the label back.
zv_add_qt_test(frontend_app_pin_dialogs_test
  SOURCES pin_dialogs_test.cpp ${PROJECT_SOURCE_DIR}/tests/backend/interface/object_test_support.cpp
  LIBS zv_frontend_app zv_demo_backend_test_support zv_frontend_test_support ${CMAKE_DL_LIBS})
add_dependencies(frontend_app_pin_dialogs_test zvpkcs11vpx zv-softtoken)
