# The content page stack and the side menus of the current token.
target_sources(zv_frontend_primitives PRIVATE page_navigator.cpp page_navigator.h
  help_links.cpp menu_item.cpp login_info.cpp base_menu_choose.cpp normal_menu_choose.cpp)
