# Engine core: error libraries, object model, EC key objects, ASN.1 methods.
add_library(zv_engine_core STATIC
  engine_errors.c
  engine_pointer.c
  gost_errors.c
  engine_objects.c
  crypt_holder.c
  util/mtx.c
  util/cow_buffer.c
  util/lookups.c
  ec_key.c
  soft/ec_key.c
  crypto/ec.c
  orig/gost_ec_sign.c
  orig/gost_asn1.c
  orig/gost_ameth.c
  orig/gost_ameth_priv.c
  orig/gost_ameth_print.c
  orig/gost_ameth_ctrl.c
)
target_include_directories(zv_engine_core PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zv_engine_core PUBLIC OpenSSL::Crypto zv_gostlib zv_pkcs11_headers)
target_compile_definitions(zv_engine_core PRIVATE OPENSSL_API_COMPAT=0x10100000L)
