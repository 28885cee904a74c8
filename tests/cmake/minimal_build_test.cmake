# A build without tests and tools configures with neither cpp-httplib nor
# GoogleTest to be found, and builds ov alone (with the layers it links).
#
#     cmake -DSOURCE=<source tree> -DGENERATOR=<generator> -DCXX=<compiler> -DWORK=<scratch dir>
#           -P minimal_build_test.cmake
file(REMOVE_RECURSE ${WORK})

# pkg-config without cpp-httplib: its search path replaced by a folder of
# links to every other package file of the default path.
file(MAKE_DIRECTORY ${WORK}/pkgconfig)
execute_process(COMMAND pkg-config --variable pc_path pkg-config OUTPUT_VARIABLE pc_path
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE ":" ";" pc_dirs "${pc_path}")
foreach(dir IN LISTS pc_dirs)
  file(GLOB package_files ${dir}/*.pc)
  foreach(package_file IN LISTS package_files)
    get_filename_component(name ${package_file} NAME)
    if(NOT name MATCHES "httplib" AND NOT EXISTS ${WORK}/pkgconfig/${name})
      file(CREATE_LINK ${package_file} ${WORK}/pkgconfig/${name} SYMBOLIC)
    endif()
  endforeach()
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} ${WORK}/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# The file API's code model names every target of the configured tree.
file(WRITE ${WORK}/build/.cmake/api/v1/query/codemodel-v2 "")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${CXX} -DOV_BUILD_TESTS=OFF -DOV_BUILD_TOOLS=OFF
                        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the build without tests and tools did not configure (${status}):\n${out}${err}")
endif()

file(GLOB index ${WORK}/build/.cmake/api/v1/reply/index-*.json)
file(READ "${index}" text)
string(JSON model GET "${text}" reply codemodel-v2 jsonFile)
file(READ ${WORK}/build/.cmake/api/v1/reply/${model} text)
string(JSON targets GET "${text}" configurations 0 targets)
string(JSON count LENGTH "${targets}")
set(built)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON target_file GET "${targets}" ${i} jsonFile)
  file(READ ${WORK}/build/.cmake/api/v1/reply/${target_file} target)
  string(JSON name GET "${target}" name)
  string(JSON type GET "${target}" type)
  if(NOT type STREQUAL "UTILITY" AND NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND built "${name}")
  endif()
endforeach()
list(SORT built)
set(expected ov ov_client ov_commands ov_core ov_support)
if(NOT built STREQUAL expected)
  message(FATAL_ERROR "the build without tests and tools has the targets \"${built}\", not \"${expected}\"")
endif()
file(REMOVE_RECURSE ${WORK})
