# Sources of the backend core; included by backend/CMakeLists.txt.
target_sources(zv_backend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/exception_converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatcher.cpp
)

# GCC 12 reports a maybe-uninitialized boost::optional inside Boost.Signals2's
# connect() when building with the sanitizers; a false positive in the library.
if(ZV_SANITIZE)
  set_source_files_properties(
    ${CMAKE_CURRENT_LIST_DIR}/dispatcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/token_monitor.cpp
    PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)
endif()
