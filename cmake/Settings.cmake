add_library(ov_warnings INTERFACE)
option(OV_WERROR "Treat compiler warnings as errors (the project's scripts and CI turn this on)" OFF)
target_compile_options(ov_warnings INTERFACE -Wall -Wextra $<$<BOOL:${OV_WERROR}>:-Werror>)
# GCC 12 at -O3 reports -Wrestrict inside an inlined std::string operator+
# whose operands cannot overlap, a known false positive of that release.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(ov_warnings INTERFACE -Wno-restrict)
endif()

add_library(ov_settings INTERFACE)
# Clang before 19 implements what libstdc++'s <expected> needs but announces
# the older concepts level, for which the header leaves std::expected out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  target_compile_options(ov_settings INTERFACE -U__cpp_concepts -D__cpp_concepts=202002L)
endif()
option(OV_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
if(OV_SANITIZE)
  target_compile_options(ov_settings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  # Position-dependent programs: as position-independent ones, the
  # instrumented programs spend half their start-up applying about a million
  # relocations, and the end-to-end suite starts ov thousands of times.
  target_link_options(ov_settings INTERFACE -fsanitize=address,undefined -no-pie)
endif()

option(OV_FUZZ "Build the fuzz targets as libFuzzer programs (clang; see scripts/fuzz.sh)" OFF)
if(OV_FUZZ)
  # Coverage for the fuzzer in every layer, and the sanitizers that turn a
  # fault into a crash it keeps the input of.
  target_compile_options(ov_settings INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(ov_settings INTERFACE -fsanitize=address,undefined)
endif()

# ov_platform_sources(list-var): drop the sources written for the other
# platform; "*_windows.cpp" builds only for Windows, "*_posix.cpp" everywhere else.
function(ov_platform_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# ov_layer(name sources-or-dirs...): a static library of every .cpp below the
# given folders (or the given files), with src/ as the include root.
function(ov_layer name)
  set(sources)
  foreach(item IN LISTS ARGN)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${item})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${item}/*.cpp)
      ov_platform_sources(found)
      list(APPEND sources ${found})
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/${item})
      list(APPEND sources ${CMAKE_SOURCE_DIR}/${item})
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ov_warnings ov_settings)
endfunction()
