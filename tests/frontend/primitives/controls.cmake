# Small controls, containers and the drop-down selector.
zv_add_qt_test(frontend_controls_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pixel_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/option_switch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/radio_button_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/combo_box_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/check_box_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user_type_switch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/copy_button_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/containers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/controls_sheet_test.cpp
  LIBS zv_frontend_primitives Qt5::Svg)
