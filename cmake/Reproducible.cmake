# The Windows programs come out byte for byte the same wherever they are
# built: no source or build folder in them (the build folder's map comes
# last, so it wins where it lies inside the sources) and no link time stamp;
# a Release build strips the programs that ship. The test build is thus the
# release's own, which scripts/test-release compares with one built from
# scratch elsewhere.
if(WIN32)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# ln48r_shipped_program(target): a program of the release.
function(ln48r_shipped_program target)
  if(WIN32)
    target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-s>)
  endif()
endfunction()
