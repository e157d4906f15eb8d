# The pages of the administration dialogs: PIN policies, format and its PIN
# settings, the flash-drive warning, touch settings; with their pictures.
zv_add_qt_test(frontend_admin_pages_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pin_code_policies_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/format_token_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/touch_settings_page_test.cpp
  LIBS zv_frontend_primitives zv_frontend_test_support Qt5::Svg)
add_dependencies(frontend_admin_pages_test zv_catalogues)
