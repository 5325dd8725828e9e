# Windows libraries the first window does not need are loaded at their first
# call instead of at process start (under Wine, comdlg32 alone, with shell32
# and the print spooler it pulls in, costs about a quarter of the bare
# start-up time). Each one gets a delay-import library made by dlltool from
# a list of the functions the program takes from it
# (cmake/delay-load/NAME.def). A crypt32 or iphlpapi function not listed
# fails to link; a comdlg32 one links from the compiler's default libraries
# for GUI programs (-mwindows) and loads at start again, which the start-up
# bench shows (bench/startup, the imports of LN48R_ConfigTool.exe). ole32
# and oleaut32 serve `ln48r doctor`'s firewall question alone, so no other
# command loads them; an unlisted function of theirs links from the default
# libraries and loads at start again (ln48r.exe's imports show it).
#
#   ln48r_delay_load(NAME)   defines the link target ln48r_delay_NAME
function(ln48r_delay_load name)
  set(def ${PROJECT_SOURCE_DIR}/cmake/delay-load/${name}.def)
  set(lib ${CMAKE_BINARY_DIR}/delay-load/lib${name}_delay.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/delay-load
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${name}.dll --output-delaylib ${lib}
    DEPENDS ${def}
    VERBATIM)
  add_custom_target(ln48r_delay_${name}_lib DEPENDS ${lib})
  add_library(ln48r_delay_${name} STATIC IMPORTED GLOBAL)
  set_target_properties(ln48r_delay_${name} PROPERTIES IMPORTED_LOCATION ${lib})
  add_dependencies(ln48r_delay_${name} ln48r_delay_${name}_lib)
endfunction()

if(WIN32)
  foreach(name comdlg32 crypt32 iphlpapi ole32 oleaut32)
    ln48r_delay_load(${name})
  endforeach()
endif()
