# Firmware throughput and settings-write round trip, and firmware to many
# units at once (native, inside scripts/lan).
if(NOT WIN32)
  add_executable(firmware_bench ${CMAKE_CURRENT_LIST_DIR}/firmware_bench.cpp)
  target_link_libraries(firmware_bench PRIVATE ln48r_protocol ln48r_test_support)
  # ln48r firmware to many units at once, as whole processes (bench/firmware-many).
  add_executable(firmware_many_bench ${CMAKE_CURRENT_LIST_DIR}/firmware_many_bench.cpp)
  target_link_libraries(firmware_many_bench PRIVATE ln48r_test_support)
  add_dependencies(firmware_many_bench ln48r ln48r-sim)
endif()
