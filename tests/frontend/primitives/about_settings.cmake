# The about page with its link buttons, and the settings page.
zv_add_qt_test(frontend_about_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_settings_test.cpp ${PROJECT_SOURCE_DIR}/tests/frontend/support/url_catcher.h
  LIBS zv_frontend_primitives Qt5::Svg)
