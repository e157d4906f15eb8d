# Sources of the token object, its information loading and the token
# utilities; included by backend/CMakeLists.txt.
target_sources(zv_backend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/token.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_info_loading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils/token_utils.cpp
)
