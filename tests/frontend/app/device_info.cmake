# The "About device" page on the stand-in's demo tokens; CTest runs each case
# in a process of its own, each starting the backend once.
zv_add_qt_test(frontend_app_device_info_test
  SOURCES device_info_test.cpp
  LIBS zv_frontend_app zv_demo_backend_test_support)
add_dependencies(frontend_app_device_info_test zvpkcs11vpx zv-softtoken zv_catalogues)
