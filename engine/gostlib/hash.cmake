# GOST hashes (Streebog, GOST R 34.11-94), block-cipher MACs and HMAC.
set(ZV_GOSTLIB_HASH_SOURCES
  gostlib/hash.c
  gostlib/streebog.c
  gostlib/streebog_avx512.c
  gostlib/gosthash94.c
  gostlib/mac.c
  gostlib/hmac.c
)
add_library(zv_gostlib_hash STATIC ${ZV_GOSTLIB_HASH_SOURCES})
target_include_directories(zv_gostlib_hash PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zv_gostlib_hash PUBLIC zv_gostlib_core zv_gostlib_memory Threads::Threads)
# The tests build the same sources once more without the AVX-512 Streebog,
# so the generic compression is checked on processors that have it.
list(TRANSFORM ZV_GOSTLIB_HASH_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
set_property(GLOBAL PROPERTY ZV_GOSTLIB_HASH_SOURCES ${ZV_GOSTLIB_HASH_SOURCES})
