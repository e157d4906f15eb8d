# Token objects: import data and file reading, the provider contract and the
# PKCS#11 provider. Included by backend/CMakeLists.txt.
find_package(OpenSSL 3 REQUIRED)
target_link_libraries(zv_backend PUBLIC OpenSSL::Crypto)

target_sources(zv_backend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/parser/importer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/key_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/pkcs_provider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/pkcs_provider_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/pkcs_object_listing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/pkcs_object_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/pkcs_object_parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/token_public_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/gost_public_key.cpp
)
