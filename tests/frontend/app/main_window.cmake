# The real main window on the stand-in with the real backend, for every test
# through the whole window (support/main_window_fixture.h).
add_library(zv_main_window_test_support STATIC ${PROJECT_SOURCE_DIR}/tests/frontend/support/main_window_fixture.cpp)
target_link_libraries(zv_main_window_test_support PUBLIC zv_frontend_app zv_qt_test_main zv_interface_test_support GTest::gtest Qt5::Test)
add_dependencies(zv_main_window_test_support zvpkcs11vpx zv-softtoken zv_catalogues)

# CTest runs each case in a process of its own: one backend start each.
zv_add_qt_test(frontend_app_main_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
  LIBS zv_main_window_test_support zv_interface_test_support)

# The program end to end on a private Xvfb; zv-x-window finds, resizes and
# closes its windows as a window manager would.
find_package(X11 REQUIRED)
add_executable(zv-x-window ${PROJECT_SOURCE_DIR}/tests/frontend/support/x_window.cpp)
target_link_libraries(zv-x-window PRIVATE X11::X11)
zv_add_test(frontend_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
  LIBS zv_xvfb_test_support Qt5::Gui)
add_dependencies(frontend_program_test zorvana-control-rarura zv-x-window zv-softtoken zvpkcs11vpx zv_catalogues)
