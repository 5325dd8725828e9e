# Compiler settings shared by every target of both builds.
add_compile_options(-Wall -Wextra)

# Release code is optimised as Debian optimises its packages (-O2, not CMake's
# -O3): the tools wait on the network, and -O3 costs a quarter more build time.
foreach(language C CXX)
  string(REPLACE "-O3" "-O2" CMAKE_${language}_FLAGS_RELEASE "${CMAKE_${language}_FLAGS_RELEASE}")
endforeach()

if(WIN32)
  # Unicode Win32, Windows 10 API level, no min/max macros.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
  # One self-contained .exe: the C++ and threading runtimes are linked in.
  # ASLR (with high entropy), DEP and a relocatable image for every binary.
  add_link_options(-static -static-libgcc -static-libstdc++
                   -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
endif()

# The sanitizer build (scripts/test) and the fuzz build (scripts/fuzz) both
# check addresses and undefined behaviour; in a fuzz build the program's own
# code also carries libFuzzer's coverage hooks, and tests/fuzz links the
# fuzzer itself. The test command's native build is both at once, so the fuzz
# targets share its libraries instead of a tree of their own.
set(ln48r_fuzzing OFF)
if(LN48R_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(ln48r_fuzzing ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# Called by the folders of code that is not fuzzed (the sim, the tests, the
# benchmarks): no coverage hooks, which only cost build time there.
macro(ln48r_no_fuzz_coverage)
  get_directory_property(ln48r_options COMPILE_OPTIONS)
  list(REMOVE_ITEM ln48r_options -fsanitize=fuzzer-no-link)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${ln48r_options}")
endmacro()
if(LN48R_SANITIZE OR ln48r_fuzzing)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LN48R_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The checked trees (sanitizers, fuzzing) keep line tables only, not full
# debug information: a report still names the function, file and line of
# every frame, inlined ones too, and each file compiles in about a tenth less
# time.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (LN48R_SANITIZE OR LN48R_TSAN OR ln48r_fuzzing))
  foreach(language C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-gline-tables-only\\2"
           CMAKE_${language}_FLAGS_DEBUG "${CMAKE_${language}_FLAGS_DEBUG}")
  endforeach()
endif()
