# Compiler settings shared by every target of both builds.
add_compile_options(-Wall -Wextra)

if(WIN32)
  # Unicode Win32, Windows 10 API level, no min/max macros.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
  # One self-contained .exe: the C++ and threading runtimes are linked in.
  # ASLR (with high entropy), DEP and a relocatable image for every binary.
  add_link_options(-static -static-libgcc -static-libstdc++
                   -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
endif()

if(LN48R_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LN48R_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(LN48R_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Fuzz build: every library carries libFuzzer's coverage hooks and the
  # address and undefined-behaviour checks; tests/fuzz links the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
