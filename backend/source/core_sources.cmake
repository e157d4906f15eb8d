# Token manager, application, backend interface and, until the foreign-object
# check brings its own, a minimal object checker. Included by
# backend/CMakeLists.txt.
target_sources(zv_backend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/token_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_token.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_interface_objects.cpp
)
