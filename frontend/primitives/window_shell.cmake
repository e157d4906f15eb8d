# The main window's shell: header, board, backend-error screen, preview, side
# panel and shadow, token tiles and list, memory bar, tooltip, context bar and
# message box.
target_sources(zv_frontend_primitives PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backend_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_progress_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shadow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/side_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_list_expander.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_management_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/token_pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_tip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorvana_board.cpp
)
