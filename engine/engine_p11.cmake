# Engine PKCS#11 session layer, on-token GOST keys, the on-token digester and
# the program interface (engine/engine_api.h).
add_library(zv_engine_p11 STATIC
  p11/sess.c
  p11/object.c
  p11/template.c
  hard/dealer.c
  hard/ec_key.c
  hard/digester.c
  hard/program_api.c
)
target_include_directories(zv_engine_p11 PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zv_engine_p11 PUBLIC OpenSSL::Crypto zv_gostlib zv_engine_core zv_pkcs11_headers)
# The on-token digester plugs into the digest contexts of the digests area.
target_link_libraries(zv_engine_p11 PUBLIC zv_engine_digests)
target_compile_definitions(zv_engine_p11 PRIVATE OPENSSL_API_COMPAT=0x10100000L)
