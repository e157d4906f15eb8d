# The pages of the administration dialogs: PIN policies, format with its PIN
# settings and the flash-drive warning, touch-button settings.
target_sources(zv_frontend_primitives PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/setting_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_code_policies_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kv3_warning_widget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format_token_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_settings_page.cpp)
