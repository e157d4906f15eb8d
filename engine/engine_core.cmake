# Engine core: error libraries, object model, EC key objects, ASN.1 methods.
add_library(zv_engine_core STATIC
  engine_errors.c
)
target_include_directories(zv_engine_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zv_engine_core PUBLIC OpenSSL::Crypto zv_gostlib)
target_compile_definitions(zv_engine_core PRIVATE OPENSSL_API_COMPAT=0x10100000L)
