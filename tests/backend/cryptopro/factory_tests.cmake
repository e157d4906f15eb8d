# Tests of the real provider factory and object checker
# (backend/source/providers/provider_factory.cpp and object_checker_factory.cpp).
# Include from this folder's CMakeLists.txt once those files replace the
# temporary backend/source/provider_factory.cpp and object_checker.cpp in
# the build.
add_executable(backend_cryptopro_factory_test factory_test.cpp)
target_link_libraries(backend_cryptopro_factory_test PRIVATE zv_backend nlohmann_json::nlohmann_json
  GTest::gtest GTest::gtest_main Threads::Threads)
target_compile_definitions(backend_cryptopro_factory_test PRIVATE
  ZV_CAPI_FIXTURES="${ZV_CAPI_FIXTURES}" ZV_PROBE_STUBS="${CMAKE_CURRENT_SOURCE_DIR}/stubs")
add_dependencies(backend_cryptopro_factory_test zvcapi10)

function(zv_factory_case name filter)
  add_test(NAME CryptoProFactory.${name} COMMAND backend_cryptopro_factory_test --gtest_filter=${filter})
  set_tests_properties(CryptoProFactory.${name} PROPERTIES ENVIRONMENT "${ARGN}")
endfunction()

zv_factory_case(WithCsp "FactoryWithCsp.*" "LD_LIBRARY_PATH=${ZV_CAPI_DIR}:${ZV_LIBRARY_DIR}")
zv_factory_case(WithoutCsp "FactoryWithoutCsp.*" "LD_LIBRARY_PATH=${ZV_LIBRARY_DIR}")
zv_factory_case(CheckerTypes "ObjectCheckerFactory.*" "LD_LIBRARY_PATH=${ZV_LIBRARY_DIR}")
zv_factory_case(CheckWithPcscd "ObjectCheck.*" "LD_LIBRARY_PATH=${ZV_LIBRARY_DIR}")
zv_factory_case(CheckWithoutPcscd "ObjectCheck.*"
  "LD_LIBRARY_PATH=${ZV_LIBRARY_DIR};PCSCLITE_CSOCK_NAME=/nonexistent/zv-no-pcscd.comm")
