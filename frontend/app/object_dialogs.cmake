# The object dialogs: deletion, certificate export and import.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/delete_object_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/delete_object_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/export_cert_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/export_cert_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/import_cert_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/import_cert_dialog.h)
