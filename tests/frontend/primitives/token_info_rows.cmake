# The content pages' base, the description table and the device page's value cells.
zv_add_qt_test(frontend_token_info_rows_test
  SOURCES token_info_rows_test.cpp
  LIBS zv_frontend_primitives)
