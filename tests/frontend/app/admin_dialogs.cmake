# The administration dialogs and page on the real backend over the stand-in's
# demo tokens; CTest runs each case in a process of its own, each starting the
# backend once.
zv_add_qt_test(frontend_app_admin_dialogs_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/admin_dialogs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/administration_page_test.cpp
  LIBS zv_frontend_app zv_demo_backend_test_support zv_frontend_test_support)
add_dependencies(frontend_app_admin_dialogs_test zvpkcs11vpx zv-softtoken zv_catalogues)
