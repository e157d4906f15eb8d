# The application object that keeps the program to one instance per user.
target_sources(zv_frontend_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/single_application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_application.h)
target_link_libraries(zv_frontend_app PUBLIC Qt5::Widgets)
