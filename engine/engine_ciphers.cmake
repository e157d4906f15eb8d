# Engine ciphers, crypters and GOST key operations.
add_library(zv_engine_ciphers STATIC
  ciphers.c
  crypter/crypter.c
  crypter/gost89_crypter.c
  crypter/gost3412_crypter.c
  crypter/gost3412_omac_crypter.c
  orig/gost_pmeth.c
  orig/gost_pmeth_ec.c
  orig/gost_pmeth_mac.c
  orig/gost_pmeth_transport.c
  orig/gost_pmeth_wraps.c
)
target_include_directories(zv_engine_ciphers PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zv_engine_ciphers PUBLIC OpenSSL::Crypto zv_gostlib zv_engine_core)
# The ENGINE, EVP_CIPHER and EVP_PKEY method APIs are deprecated in OpenSSL 3
# but are how an engine plugs in.
target_compile_definitions(zv_engine_ciphers PRIVATE OPENSSL_API_COMPAT=0x10100000L)
