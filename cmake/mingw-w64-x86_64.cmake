# Toolchain for Windows on x86-64 with Debian's mingw-w64 cross compiler
# (posix threads, so std::thread and friends work).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ov_mingw_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ov_mingw_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ov_mingw_host}-g++-posix)
set(CMAKE_RC_COMPILER ${ov_mingw_host}-windres)
set(CMAKE_AR ${ov_mingw_host}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ov_mingw_host}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the target's sysroot and from prefixes
# added with CMAKE_PREFIX_PATH; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ov_mingw_host})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs run here under Wine (tests through CTest).
find_program(OV_WINE64 wine64 HINTS /usr/lib/wine)
if(OV_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OV_WINE64})
endif()

# The cross-built libraries (scripts/windows-deps.sh) are searched like the sysroot.
if(OV_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${OV_WINDOWS_DEPS})
endif()
