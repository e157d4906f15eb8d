# The content page stack and the side menus of the current token.
zv_add_qt_test(frontend_page_navigator_test
  SOURCES page_navigator_test.cpp
  LIBS zv_frontend_primitives)
zv_add_qt_test(frontend_side_menu_test
  SOURCES side_menu_test.cpp
  LIBS zv_frontend_primitives)
