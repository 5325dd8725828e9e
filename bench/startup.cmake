# Start-up time and size of the tool against a bare dialog program (Windows
# build, run under Wine by bench/startup).
if(WIN32 AND TARGET LN48R_ConfigTool)
  add_executable(startup_bare WIN32 ${CMAKE_CURRENT_LIST_DIR}/startup_bare.cpp ${CMAKE_CURRENT_LIST_DIR}/startup_bare.rc)
  target_link_options(startup_bare PRIVATE -municode)
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_options(startup_bench PRIVATE -municode)
endif()
