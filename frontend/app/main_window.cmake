# The main window (split by job: construction, token events, side menu,
# hosting) and the one place that names the pages and dialogs it opens.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/main_window_tokens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_hosting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_openers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_openers.h
  ${CMAKE_CURRENT_LIST_DIR}/display_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display_setup.h)

# The program.
add_executable(zorvana-control-rarura ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
set_target_properties(zorvana-control-rarura PROPERTIES AUTOMOC ON)
target_link_libraries(zorvana-control-rarura PRIVATE zv_frontend_app)
add_dependencies(zorvana-control-rarura zv_catalogues)
