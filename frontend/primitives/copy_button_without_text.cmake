# The icon-only copy button.
target_sources(zv_frontend_primitives PRIVATE copy_button_without_text.cpp copy_button_without_text.h)
