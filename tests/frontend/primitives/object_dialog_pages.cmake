# The pages of the object dialogs (deletion, export, import), each also saved
# as a picture in Russian.
zv_add_qt_test(frontend_object_dialog_pages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/object_dialog_pages_test.cpp
  LIBS zv_frontend_primitives zv_frontend_test_support Qt5::Svg)
add_dependencies(frontend_object_dialog_pages_test zv_catalogues)
