# Key derivation (KDF_TREE, KDF_256, TLSTREE), key wraps (GOST 28147-89,
# CryptoPro, KExp15) and MGM authenticated encryption.
add_library(zv_gostlib_kdf STATIC
  gostlib/kdf.c
  gostlib/tlstree.c
  gostlib/wrap.c
  gostlib/wrap_kexp15.c
  gostlib/mgm.c
  gostlib/mgm_gf.c
)
target_include_directories(zv_gostlib_kdf PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zv_gostlib_kdf PUBLIC zv_gostlib_hash zv_gostlib_core zv_gostlib_memory
  Threads::Threads)
