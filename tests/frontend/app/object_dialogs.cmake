# The object dialogs (deletion, export, import) on the real backend over the
# stand-in's demo tokens; CTest runs each case in a process of its own, each
# starting the backend once.
set(ZV_OBJECT_DIALOG_TEST_DATA
  ZV_OBJECTS_DATA="${PROJECT_SOURCE_DIR}/tests/backend/objects/data"
  ZV_SOFTTOKEN_DEMO_DIR="${PROJECT_SOURCE_DIR}/platform/softtoken/demo")
zv_add_qt_test(frontend_app_object_dialogs_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/object_dialogs_backend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_dialogs_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_export_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_delete_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_import_dialog_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/backend/interface/object_test_support.cpp
  LIBS zv_frontend_app zv_demo_backend_test_support zv_frontend_test_support ${CMAKE_DL_LIBS})
target_compile_definitions(frontend_app_object_dialogs_test PRIVATE ${ZV_OBJECT_DIALOG_TEST_DATA})
add_dependencies(frontend_app_object_dialogs_test zvpkcs11vpx zv-softtoken zv_catalogues)

# The same dialogs hosted by the real main window (its own backend start).
zv_add_qt_test(frontend_app_object_dialogs_window_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/object_dialogs_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_dialogs_test_support.cpp
    ${PROJECT_SOURCE_DIR}/tests/backend/interface/object_test_support.cpp
  LIBS zv_main_window_test_support zv_frontend_test_support zv_interface_test_support ${CMAKE_DL_LIBS})
target_compile_definitions(frontend_app_object_dialogs_window_test PRIVATE ${ZV_OBJECT_DIALOG_TEST_DATA})
