# The object dialogs (deletion, export, import) on the real backend over the
# stand-in's demo tokens; CTest runs each case in a process of its own, each
# starting the backend once.
zv_add_qt_test(frontend_app_object_dialogs_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/object_dialogs_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_dialogs_login_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_export_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_delete_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_import_dialog_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/backend/interface/object_test_support.cpp
  LIBS zv_frontend_app zv_interface_test_support ${CMAKE_DL_LIBS})
target_compile_definitions(frontend_app_object_dialogs_test PRIVATE
  ZV_OBJECTS_DATA="${PROJECT_SOURCE_DIR}/tests/backend/objects/data"
  ZV_SOFTTOKEN_DEMO_DIR="${PROJECT_SOURCE_DIR}/platform/softtoken/demo")
add_dependencies(frontend_app_object_dialogs_test zvpkcs11vpx zv-softtoken zv_catalogues)
