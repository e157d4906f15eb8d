# The about page with its link buttons, and the settings page.
target_sources(zv_frontend_primitives PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/url_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_program_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_page.cpp
)
