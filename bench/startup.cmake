# Start-up time and size of the tool and of its first frame's windows alone
# against a bare dialog program, and the trace of the tool's start-up steps
# (Windows build, run under Wine by bench/startup and bench/startup-trace).
if(WIN32 AND TARGET LN48R_ConfigTool)
  add_executable(startup_bare WIN32 ${CMAKE_CURRENT_LIST_DIR}/startup_bare.cpp ${CMAKE_CURRENT_LIST_DIR}/startup_bare.rc)
  target_link_options(startup_bare PRIVATE -municode)
  add_executable(startup_windows_only WIN32 ${CMAKE_CURRENT_LIST_DIR}/startup_windows_only.cpp
    $<TARGET_OBJECTS:ln48r_resources>)
  target_include_directories(startup_windows_only PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(startup_windows_only PRIVATE -municode)
  target_link_libraries(startup_windows_only PRIVATE comctl32)
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_options(startup_bench PRIVATE -municode)
  add_executable(startup_trace ${CMAKE_CURRENT_LIST_DIR}/startup_trace.cpp $<TARGET_OBJECTS:ln48r_resources>)
  target_link_options(startup_trace PRIVATE -municode)
  target_link_libraries(startup_trace PRIVATE ln48r_app)
endif()
