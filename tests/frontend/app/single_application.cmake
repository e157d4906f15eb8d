# The single-instance check across real processes: each start is the probe.
add_executable(single_instance_probe ${CMAKE_CURRENT_LIST_DIR}/single_instance_probe.cpp)
target_link_libraries(single_instance_probe PRIVATE zv_frontend_app)
zv_add_test(frontend_single_application_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/single_application_test.cpp
  LIBS Qt5::Core)
add_dependencies(frontend_single_application_test single_instance_probe)
target_include_directories(frontend_single_application_test PRIVATE ${PROJECT_SOURCE_DIR})
