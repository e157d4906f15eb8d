# GOST hashes (Streebog, GOST R 34.11-94), block-cipher MACs and HMAC.
add_library(zv_gostlib_hash STATIC
  gostlib/hash.c
  gostlib/streebog.c
  gostlib/gosthash94.c
  gostlib/mac.c
  gostlib/hmac.c
)
target_include_directories(zv_gostlib_hash PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zv_gostlib_hash PUBLIC zv_gostlib_core zv_gostlib_memory Threads::Threads)
