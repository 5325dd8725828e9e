# The native trees that are checked rather than shipped (sanitizers, fuzzing)
# are built with clang: libFuzzer comes with it, and it compiles this code's
# templates in about 60% of GCC's time. GCC builds everything that ships.
set(CMAKE_C_COMPILER   clang)
set(CMAKE_CXX_COMPILER clang++)
# LLVM's linker: these trees link some sixty sanitizer programs each, which
# it does in well under half the CPU time of the default linker.
find_program(LN48R_LLD ld.lld)
if(LN48R_LLD)
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld")
  endforeach()
endif()
