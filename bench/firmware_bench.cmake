# Firmware throughput and settings-write round trip (native, inside scripts/lan).
if(NOT WIN32)
  add_executable(firmware_bench ${CMAKE_CURRENT_LIST_DIR}/firmware_bench.cpp)
  target_link_libraries(firmware_bench PRIVATE ln48r_protocol ln48r_test_support)
endif()
