# The object cache with its loaders, the object operations, the step-by-step
# import and the PKCS#11 provider's writing. Included by backend/CMakeLists.txt.
target_sources(zv_backend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/token_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/provider_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_loading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_queries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_writes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_import_steps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/uuid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/pkcs_object_templates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/pkcs_object_removal.cpp
)

