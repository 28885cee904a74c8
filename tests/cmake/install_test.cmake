# `cmake --install <build> --prefix <dir> --strip` installs ov, stripped, as
# bin/ov and nothing else, and the installed program runs.
#
#     cmake -DBUILD=<build tree> -DOV=<built ov> -DREADELF=<readelf> -DWORK=<scratch dir> -P install_test.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK} --strip
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${WORK} ${WORK}/*)
if(NOT installed STREQUAL "bin/ov")
  message(FATAL_ERROR "installed \"${installed}\" instead of bin/ov alone")
endif()

# Stripped: neither the symbol table nor the debugging sections are left.
execute_process(COMMAND ${READELF} -S -W ${WORK}/bin/ov RESULT_VARIABLE status OUTPUT_VARIABLE sections)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf failed on the installed ov (${status})")
endif()
foreach(section IN ITEMS .symtab .debug_info)
  string(FIND "${sections}" " ${section} " at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the installed ov keeps its ${section} section:\n${sections}")
  endif()
endforeach()

# The same program as the build's: the same version text.
execute_process(COMMAND ${OV} --version RESULT_VARIABLE built_status OUTPUT_VARIABLE built)
execute_process(COMMAND ${WORK}/bin/ov --version RESULT_VARIABLE status OUTPUT_VARIABLE version
                ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT built_status EQUAL 0 OR NOT version STREQUAL built OR NOT version MATCHES "^ov ")
  message(FATAL_ERROR "the installed ov --version gave status ${status} and \"${version}${err}\", "
                      "the built one status ${built_status} and \"${built}\"")
endif()
file(REMOVE_RECURSE ${WORK})
