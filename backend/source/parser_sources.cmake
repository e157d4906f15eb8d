# The DER parser and its OpenSSL set-up, the object JSON and the object
# parser. Included by backend/CMakeLists.txt.
find_package(OpenSSL 3 REQUIRED)
target_link_libraries(zv_backend PUBLIC zv_engine OpenSSL::Crypto)

target_sources(zv_backend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/parser/der_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/ossl_to_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/certificate_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/key_pair_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/general_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/key_extensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/name_extensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/national_extensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/object_parser.cpp
)

# The ENGINE set-up and the EC keys behind GOST curves only exist in
# OpenSSL's deprecated interface.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/parser/der_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/key_pair_document.cpp
  PROPERTIES COMPILE_DEFINITIONS OPENSSL_API_COMPAT=0x10100000L)
