add_library(ov_warnings INTERFACE)
target_compile_options(ov_warnings INTERFACE -Wall -Wextra -Werror)

add_library(ov_settings INTERFACE)
option(OV_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
if(OV_SANITIZE)
  target_compile_options(ov_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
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
