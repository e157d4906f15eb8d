# GOST R 34.10-2012 keys, signatures and VKO key agreement, with the
# library's own big-number and curve arithmetic.
set(ZV_GOSTLIB_EC_SOURCES
  gostlib/bn.c
  gostlib/bn_mont.c
  gostlib/curve_field.c
  gostlib/curve_point.c
  gostlib/curve_comb.c
  gostlib/curve_mul2.c
  gostlib/curve_params.c
  gostlib/ec_key.c
  gostlib/ec_sign.c
  gostlib/ec_vko.c)
add_library(zv_gostlib_ec STATIC ${ZV_GOSTLIB_EC_SOURCES})
target_include_directories(zv_gostlib_ec PRIVATE ${PROJECT_SOURCE_DIR})
# VKO hashes its shared point with the one-shot hash.
target_link_libraries(zv_gostlib_ec PUBLIC zv_gostlib_hash zv_gostlib_core zv_gostlib_memory)
# The tests build the same sources once more with the operation counters on.
list(TRANSFORM ZV_GOSTLIB_EC_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
set_property(GLOBAL PROPERTY ZV_GOSTLIB_EC_SOURCES ${ZV_GOSTLIB_EC_SOURCES})
