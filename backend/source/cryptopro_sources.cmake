# CryptoPro CSP: the CryptoAPI wrapper, the CryptoPro provider, the package
# probe and the foreign-object check over PC/SC. Included by
# backend/CMakeLists.txt.
target_sources(zv_backend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/capi_wrapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/capi_user_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/cryptopro_provider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/cryptopro_key_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/gost_key_blob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/der_length.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/scard_api.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/scard_card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/implementations/cryptopro_object_checker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/package_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/provider_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/providers/object_checker_factory.cpp
)
