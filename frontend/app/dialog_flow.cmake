# The common flow of the token dialogs: the PIN prompt, the login gate, the
# shared outcome pages, the tries-left lookup and the workers' runner.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ask_pin_dialog.cpp ${CMAKE_CURRENT_LIST_DIR}/ask_pin_dialog.h
  ${CMAKE_CURRENT_LIST_DIR}/login_gate.cpp ${CMAKE_CURRENT_LIST_DIR}/login_gate.h
  ${CMAKE_CURRENT_LIST_DIR}/dialog_statuses.cpp ${CMAKE_CURRENT_LIST_DIR}/dialog_statuses.h
  ${CMAKE_CURRENT_LIST_DIR}/left_attempts.cpp ${CMAKE_CURRENT_LIST_DIR}/left_attempts.h
  ${CMAKE_CURRENT_LIST_DIR}/utils/dialog_worker.h)
