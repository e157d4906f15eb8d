# The certificates page's widgets: object list, summaries, action menu,
# placeholder and the object information cells.
zv_add_qt_test(frontend_object_list_test
  SOURCES object_list_test.cpp
  LIBS zv_frontend_primitives)
