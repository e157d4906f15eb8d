# The settings and about dialogs.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/settings_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/settings_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/about_program_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/about_program_dialog.h)
