# Token manager, application, backend interface and, until the object layer
# brings its own, minimal versions of the object layer's services (provider
# manager, provider factory, import steps, object checker). Included by
# backend/CMakeLists.txt.
target_sources(zv_backend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/token_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_token.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/provider_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/provider_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_checker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_import_steps.cpp
)
