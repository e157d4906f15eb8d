# The PIN change, PIN unblock and token label dialogs.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/change_pin_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/change_pin_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/pin_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/pin_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/unlock_pin_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/unlock_pin_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/change_label_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/change_label_dialog.h)
