# Engine digests and MACs; standalone mode and the random method.
add_library(zv_engine_digests STATIC
  digests.c
  orig/gost_md.c
  orig/gost_md_soft.c
  orig/gost_mac.c
  rand.c
  standalone/string_view.c
  standalone/basic_string.c
  standalone/string.c
  standalone/secure_string.c
  standalone/dl.c
  standalone/uri.c
  standalone/devices.c
  standalone/standalone.c
  standalone/load_key.c
)
target_include_directories(zv_engine_digests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zv_engine_digests PUBLIC OpenSSL::Crypto zv_gostlib zv_engine_core zv_engine_p11 ${CMAKE_DL_LIBS})
# The ENGINE and EVP_MD method APIs are deprecated in OpenSSL 3 but are how an engine plugs in.
target_compile_definitions(zv_engine_digests PRIVATE OPENSSL_API_COMPAT=0x10100000L)
