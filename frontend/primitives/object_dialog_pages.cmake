# The pages of the object dialogs: deletion, certificate export, import.
target_sources(zv_frontend_primitives PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/literal_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delete_object_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_cert_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_cert_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_password_page.cpp)
