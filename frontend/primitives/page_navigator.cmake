# The content pages' base and the empty first page.
target_sources(zv_frontend_primitives PRIVATE page_navigator.cpp page_navigator.h)
