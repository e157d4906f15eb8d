# The framed name/value table of the information pages.
target_sources(zv_frontend_primitives PRIVATE desc_table.cpp desc_table.h)
