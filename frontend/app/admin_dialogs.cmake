# The administration dialogs (PIN policies, touch settings, format) and what
# they share.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pin_policies_flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_policy_changer_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_settings_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format_token_dialog.cpp)
