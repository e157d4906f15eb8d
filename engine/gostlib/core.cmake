# Software GOST library core: the context with its random generator, the
# block ciphers (GOST 28147-89, Magma, Kuznyechik) and their modes.
add_library(zv_gostlib_core STATIC
  gostlib/kuznyechik_core.c
  gostlib/drbg.c
  gostlib/drbg_nonce.c
  gostlib/ctx.c
  gostlib/kuznyechik_masked.c
  gostlib/gost_pi.c
  gostlib/gost89.c
  gostlib/cipher.c
  gostlib/cipher_modes.c
  gostlib/cipher_rekey.c)
target_include_directories(zv_gostlib_core PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zv_gostlib_core PUBLIC zv_gostlib_memory Threads::Threads)
