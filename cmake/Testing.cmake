# GoogleTest from Debian's source package, compiled by whichever toolchain
# builds the project, so the Windows tests use the same framework under Wine.
set(LN48R_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(LN48R_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../scripts)
set(LN48R_NATIVE_SIM "" CACHE FILEPATH "ln48r-sim of another native build, for this build's LAN tests")
# The environment of every test run under scripts/wine-exec: the prefix's
# desktop is brought up before the program and kept up while it runs.
set(LN48R_WINE_TEST_ENV "LN48R_DESKTOP_HOLDER=$<TARGET_FILE:desktop_holder>")
# The environment of every native test: what ln48r keeps for the user (its
# change journal, the last search's MACs) goes into the build tree, never
# into the home of whoever runs the tests.
set(LN48R_NATIVE_TEST_ENV
    "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-home/state;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/cache")

# The tests' own code (their programs and helpers, and GoogleTest) is not
# what ships: the Windows (Release) build compiles it unoptimised, which
# halves its build time; the code under test comes from the libraries, built
# as released.
function(ln48r_test_options target)
  if(WIN32)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# With clang the header's inline functions and the templates it instantiates
# are compiled once, into an object of their own (-fpch-codegen), which every
# test program links through ln48r_test_run; each test file then only
# compiles its own code (about half its time in the sanitizer trees).
macro(ln48r_test_pch_code)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(ln48r_test_pch PRIVATE -fpch-codegen)
    set(ln48r_pch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/ln48r_test_pch.dir/cmake_pch.hxx.pch)
    set(ln48r_pch_code ${CMAKE_BINARY_DIR}/test_pch_code.o)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" ln48r_config)
    separate_arguments(ln48r_pch_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${ln48r_config}}")
    add_custom_command(OUTPUT ${ln48r_pch_code}
      COMMAND ${CMAKE_CXX_COMPILER} ${ln48r_pch_flags} $<TARGET_PROPERTY:ln48r_test_pch,COMPILE_OPTIONS>
              -ffunction-sections -fdata-sections -Wno-unused-command-line-argument
              -c ${ln48r_pch} -o ${ln48r_pch_code}
      DEPENDS ${ln48r_pch} ln48r_test_pch
      COMMENT "Compiling the code of the tests' precompiled header"
      COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(ln48r_test_pch_code DEPENDS ${ln48r_pch_code})
    add_dependencies(ln48r_test_run ln48r_test_pch_code)
    target_link_libraries(ln48r_test_run PUBLIC ${ln48r_pch_code})
    # The object holds every inline function of the headers, some calling
    # into parts of the C++ library no test uses: a program keeps only what
    # it calls.
    target_link_options(ln48r_test_run INTERFACE -Wl,--gc-sections)
  endif()
endmacro()

macro(ln48r_enable_gtest)
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${LN48R_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # GoogleTest's own code is not ours to keep warning-free.
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
    ln48r_test_options(gtest)
    # GoogleTest's header and the standard headers the tests share, compiled
    # once per build tree and reused by every test program (about 2 s less
    # for each test file).
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test_pch.cpp CONTENT "// builds the tests' precompiled header\n")
    add_library(ln48r_test_pch OBJECT ${CMAKE_BINARY_DIR}/test_pch.cpp)
    target_link_libraries(ln48r_test_pch PRIVATE gtest)
    target_precompile_headers(ln48r_test_pch PRIVATE
      <gtest/gtest.h> <chrono> <functional> <map> <memory> <optional> <string> <thread> <vector>)
    # On Linux also the JSON library the CLI and sim tests read their output
    # with. (Not the system headers on Windows: the test files would then see
    # them before the program's own headers set them up.)
    if(NOT WIN32)
      target_link_libraries(ln48r_test_pch PRIVATE ln48r_json)
      target_precompile_headers(ln48r_test_pch PRIVATE <nlohmann/json.hpp>)
    endif()
    ln48r_test_options(ln48r_test_pch)
    # Every test main goes through ln48r_test_run: unbuffered output, a start
    # line, the running case named on a crash, the state scripts/wine-exec reads.
    add_library(ln48r_test_run STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_run.cpp
                ${PROJECT_SOURCE_DIR}/tests/support/trace_capture.cpp)
    ln48r_test_pch_code()
    target_include_directories(ln48r_test_run PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(ln48r_test_run PUBLIC gtest ln48r_trace)
    target_precompile_headers(ln48r_test_run REUSE_FROM ln48r_test_pch)
    ln48r_test_options(ln48r_test_run)
    # The main of the tests that need no set-up of their own.
    add_library(ln48r_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(ln48r_test_main PUBLIC ln48r_test_run)
    target_precompile_headers(ln48r_test_main REUSE_FROM ln48r_test_pch)
    ln48r_test_options(ln48r_test_main)
    # The main of the tests that open sockets, compiled once.
    add_library(ln48r_socket_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/socket_test_main.cpp)
    target_link_libraries(ln48r_socket_test_main PUBLIC ln48r_test_run ln48r_platform)
    target_precompile_headers(ln48r_socket_test_main REUSE_FROM ln48r_test_pch)
    ln48r_test_options(ln48r_socket_test_main)
  endif()
endmacro()

# The command that starts a private LAN for a test, with the sim named: the
# one of another native build named by LN48R_NATIVE_SIM (the Windows build's,
# and the ThreadSanitizer build's, whose threads are the tools', not the
# sim's), else this build's, so no test depends on where scripts/lan would look.
function(ln48r_lan_command out)
  set(lan ${LN48R_SCRIPTS}/lan)
  if(LN48R_NATIVE_SIM)
    list(APPEND lan --sim ${LN48R_NATIVE_SIM})
  elseif(TARGET ln48r-sim)
    list(APPEND lan --sim $<TARGET_FILE:ln48r-sim>)
  endif()
  set(${out} ${lan} PARENT_SCOPE)
endfunction()

# The programs that run longest, with their rough seconds on a busy 2-core
# machine (a shard's, for a sharded program): CTest starts them first, so a
# suite does not end waiting on a long program it started last. A fresh
# clone's CTest has no timings of its own yet (they take over from these
# once a build tree has run its tests); a program not listed starts after
# these, in the order of declaration.
set(LN48R_TEST_COSTS
  cli_plan_lan_test=150 app_firmware_command_test=120 cli_doctor_lan_test=100 cli_firmware_lan_test=60 e2e_apply_test=100 cli_settings_lan_test=100
  all_interface_search_lan_test=95 e2e_selection_test=90 cli_usage_lan_test=90 e2e_search_test=80
  cli_search_lan_test=75 firmware_lan_test=75 e2e_program_test=75 cli_input_lan_test=70
  cli_many_units_lan_test=65 cli_journal_lan_test=65 cli_terminal_lan_test=65 cli_device_lan_test=65
  app_factory_reset_command_test=60 app_change_journal_test=60 cli_output_lan_test=60 pages_test=60
  app_firmware_refusal_test=50 flood_wait_lan_test=50 all_interface_search_same_net_lan_test=50
  discovery_limits_lan_test=50 app_display_scale_test=50 app_display_scale_test_144=50 app_display_scale_test_192=50
  app_pin_monitor_command_test=45
  discovery_replies_lan_test=40 cli_password_lan_test=40 cli_day_one_lan_test=90
  dialogs_window_tests=85 cli_tests=40 discovery_same_net_lan_test=40)

# A folder's tests are one program (or a few, by main and platform), linked
# once, its files compiled in units of several where it says UNITY. Each CTest test of the program runs the cases of its own files
# (LN48R_TEST_FILES, tests/support/test_run.cpp), with a LAN and a Wine prefix
# of its own as before, so CTest still runs them side by side.
# The ThreadSanitizer build, which builds a few of the tests only, sets
# LN48R_TEST_PROGRAM_PER_TEST: there each CTest test is a program of its own.
option(LN48R_TEST_PROGRAM_PER_TEST "Build each CTest test as a program of its own" OFF)

# ln48r_test_program(NAME p [SOCKET_MAIN] [UNITY] [SOURCES helper...] [LIBS l...]
#                    [DEFINITIONS d...] [DEPENDS target...])
# Declares the program p that ln48r_add_test(... PROGRAM p) adds test files
# to. SOURCES are helpers without cases; SOCKET_MAIN gives it the main that
# starts the socket library first; DEPENDS are targets the tests run. UNITY
# compiles its files in units of several, which reads the headers they share
# once (about a third less compile time for two files that include
# windows.h and the dialogs' headers): then a
# name in one file's anonymous namespace must not repeat in another file of
# the program (the compiler says "redefinition of" the name).
function(ln48r_test_program)
  cmake_parse_arguments(P "" "NAME" "" ${ARGN})
  set_property(GLOBAL PROPERTY ln48r_test_program_${P_NAME} "${ARGN}")
  if(NOT LN48R_TEST_PROGRAM_PER_TEST)
    ln48r_test_executable(${P_NAME} ${ARGN})
  endif()
endfunction()

# The executable of a test program (the arguments of ln48r_test_program).
function(ln48r_test_executable target)
  cmake_parse_arguments(P "SOCKET_MAIN;UNITY" "NAME" "SOURCES;LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  ln48r_enable_gtest()
  add_executable(${target} ${P_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${P_LIBS} gtest)
  target_compile_definitions(${target} PRIVATE ${P_DEFINITIONS})
  if(P_DEPENDS)
    add_dependencies(${target} ${P_DEPENDS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ln48r_test_pch)
  ln48r_test_options(${target})
  if(P_UNITY)
    # GCC warns about a class deriving from a fixture in an anonymous
    # namespace when it is defined outside the unit's main file, against the
    # case of a header included by several units; a test file included once
    # into its program's unit is no such header.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(P_SOCKET_MAIN)
    target_link_libraries(${target} PRIVATE ln48r_socket_test_main)
  else()
    target_link_libraries(${target} PRIVATE ln48r_test_main)
  endif()
endfunction()

# ln48r_add_test(NAME n SOURCES s... [PROGRAM p] [LIBS l...] [SOCKET_MAIN] [LAN [LAN_ARGS a...]]
#                [LABELS x...] [TIMEOUT sec] [SHARDS k] [ENVIRONMENT e...])
# Registers the CTest test n. With PROGRAM, s are test files that join the
# program p (ln48r_test_program) and n runs their cases only; without, n is
# a program of its own built from s (LIBS and SOCKET_MAIN as for
# ln48r_test_program). ENVIRONMENT adds to the run's environment. LAN
# runs it inside a private network of namespaces with simulated units
# (scripts/lan); Windows builds run it under Wine with a prefix of its own
# (scripts/wine-exec). SHARDS splits a test whose cases mostly wait on the
# protocol's pacing into k CTest tests (GoogleTest sharding), each with its
# own network and prefix, so they run side by side.
function(ln48r_add_test)
  cmake_parse_arguments(T "LAN;SOCKET_MAIN" "NAME;TIMEOUT;SHARDS;PROGRAM" "SOURCES;LIBS;LAN_ARGS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_PROGRAM)
    set(program_arguments LIBS ${T_LIBS})
    if(T_SOCKET_MAIN)
      list(APPEND program_arguments SOCKET_MAIN)
    endif()
    ln48r_test_executable(${T_NAME} ${program_arguments})
    set(exe ${T_NAME})
  elseif(LN48R_TEST_PROGRAM_PER_TEST)
    get_property(program_arguments GLOBAL PROPERTY ln48r_test_program_${T_PROGRAM})
    ln48r_test_executable(${T_NAME} ${program_arguments})
    set(exe ${T_NAME})
  else()
    set(exe ${T_PROGRAM})
    target_link_libraries(${exe} PRIVATE ${T_LIBS})
  endif()
  target_sources(${exe} PRIVATE ${T_SOURCES})
  if(WIN32)
    set(run ${LN48R_SCRIPTS}/wine-exec $<TARGET_FILE:${exe}>)
    set(labels windows ${T_LABELS})
    set(env ${LN48R_WINE_TEST_ENV})
  else()
    set(run $<TARGET_FILE:${exe}>)
    set(labels native ${T_LABELS})
    set(env ${LN48R_NATIVE_TEST_ENV})
  endif()
  if(T_PROGRAM)
    set(files)
    foreach(source ${T_SOURCES})
      get_filename_component(file ${source} NAME)
      list(APPEND files ${file})
    endforeach()
    list(JOIN files "," files)
    list(APPEND env LN48R_TEST_FILES=${files})
  endif()
  list(APPEND env ${T_ENVIRONMENT})
  if(T_LAN)
    ln48r_lan_command(lan)
    set(run ${lan} ${T_LAN_ARGS} -- ${run})
    list(APPEND labels lan)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(cost ${LN48R_TEST_COSTS})
  list(FILTER cost INCLUDE REGEX "^${T_NAME}=")
  string(REGEX REPLACE "^.*=" "" cost "${cost}")
  if(NOT cost)
    set(cost 0)
  endif()
  # Under Wine each run starts Wine, its server and a desktop (several CPU
  # seconds): a program's tests without a LAN, shards or environment of
  # their own run as one CTest test, after the folder's other tests are
  # declared.
  if(WIN32 AND T_PROGRAM AND NOT T_LAN AND NOT T_SHARDS AND NOT T_ENVIRONMENT
     AND NOT LN48R_TEST_PROGRAM_PER_TEST)
    get_property(tests GLOBAL PROPERTY ln48r_wine_run_${T_PROGRAM})
    if(NOT tests)
      cmake_language(EVAL CODE "cmake_language(DEFER CALL ln48r_add_wine_run [[${T_PROGRAM}]])")
    endif()
    list(JOIN T_LABELS "|" labels)
    set_property(GLOBAL APPEND PROPERTY ln48r_wine_run_${T_PROGRAM} "${T_NAME}|${files}|${T_TIMEOUT}|${cost}|${labels}")
    return()
  endif()
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${T_NAME} COMMAND ${run})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}"
      COST ${cost})
    return()
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${T_NAME}_${shard} COMMAND ${run})
    set(shard_env ${env} GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${shard})
    set_tests_properties(${T_NAME}_${shard} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${shard_env}" COST ${cost})
  endforeach()
endfunction()

# The one CTest test of a Windows program's tests without a LAN, shards or
# environment of their own (ln48r_add_test): its name is the test's when
# there is one, else the program's; its timeout, cost and labels add up.
function(ln48r_add_wine_run program)
  get_property(tests GLOBAL PROPERTY ln48r_wine_run_${program})
  set(name ${program})
  list(LENGTH tests count)
  set(files)
  set(timeout 0)
  set(cost 0)
  set(labels windows)
  foreach(test ${tests})
    string(REPLACE "|" ";" fields "${test}")
    list(POP_FRONT fields test_name test_files test_timeout test_cost)
    if(count EQUAL 1)
      set(name ${test_name})
    endif()
    list(APPEND files ${test_files})
    math(EXPR timeout "${timeout} + ${test_timeout}")
    math(EXPR cost "${cost} + ${test_cost}")
    list(APPEND labels ${fields})
  endforeach()
  list(REMOVE_DUPLICATES labels)
  list(REMOVE_ITEM labels "")
  list(JOIN files "," files)
  # A cost listed under the run's own name (the program's) stands for the
  # whole run.
  set(own ${LN48R_TEST_COSTS})
  list(FILTER own INCLUDE REGEX "^${name}=")
  if(own)
    string(REGEX REPLACE "^.*=" "" cost "${own}")
  endif()
  add_test(NAME ${name} COMMAND ${LN48R_SCRIPTS}/wine-exec $<TARGET_FILE:${program}>)
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout} COST ${cost}
    ENVIRONMENT "${LN48R_WINE_TEST_ENV};LN48R_TEST_FILES=${files}")
endfunction()
