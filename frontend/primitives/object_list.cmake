# The certificates page's widgets: the object list with its summaries and
# action menus, the placeholder of a token without objects, and the cells of
# the object information table.
target_sources(zv_frontend_primitives PRIVATE
  cert_menu_entry.cpp cert_menu_entry.h cert_menu.cpp cert_menu.h
  object_short_desc.cpp object_short_desc.h cert_and_key_list.cpp cert_and_key_list.h
  token_without_objects.cpp token_without_objects.h
  cert_or_key_pair_key.cpp cert_or_key_pair_key.h cert_or_key_pair_data.cpp cert_or_key_pair_data.h)
