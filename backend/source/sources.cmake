# Sources of the backend core; included by backend/CMakeLists.txt.
target_sources(zv_backend PRIVATE
)
