# The native trees that are checked rather than shipped (sanitizers, fuzzing)
# are built with clang: libFuzzer comes with it, and it compiles this code's
# templates in about 60% of GCC's time. GCC builds everything that ships.
set(CMAKE_C_COMPILER   clang)
set(CMAKE_CXX_COMPILER clang++)
