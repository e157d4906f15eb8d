# The value cells of the device information page.
target_sources(zv_frontend_primitives PRIVATE
  token_info_record_data.cpp token_info_record_data.h token_id_record_data.cpp token_id_record_data.h)
