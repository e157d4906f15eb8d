# The object dialogs: deletion, certificate export and import.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/object_dialog_flow.cpp ${CMAKE_CURRENT_LIST_DIR}/object_dialog_flow.h
  ${CMAKE_CURRENT_LIST_DIR}/export_cert_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/export_cert_dialog.h
)
# PENDING ask_pin_dialog: delete_object_dialog.cpp import_cert_dialog.cpp
