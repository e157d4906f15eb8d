# Small controls, containers and the drop-down selector.
target_sources(zv_frontend_primitives PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framed_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framed_area_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scroll_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scroll_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/option_switch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radio_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/circular_waiting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/copy_button_without_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_menu_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/box_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combo_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_type_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_type_switch.cpp
)
