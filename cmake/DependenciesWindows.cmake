# Windows: the static libraries that scripts/windows-deps.sh cross-builds into
# OV_WINDOWS_DEPS (added to the find root by the toolchain file).
if(NOT OV_WINDOWS_DEPS)
  message(FATAL_ERROR "OV_WINDOWS_DEPS must name the prefix built by scripts/windows-deps.sh")
endif()
find_package(CURL CONFIG REQUIRED)
find_package(yaml-cpp CONFIG REQUIRED)
find_package(Threads REQUIRED)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${OV_WINDOWS_DEPS}/include)

find_package(fmt CONFIG REQUIRED)

find_library(OV_IDN2_LIBRARY NAMES libidn2.a idn2 REQUIRED)
add_library(PkgConfig::IDN2 STATIC IMPORTED)
set_target_properties(PkgConfig::IDN2 PROPERTIES IMPORTED_LOCATION ${OV_IDN2_LIBRARY})
target_include_directories(PkgConfig::IDN2 INTERFACE ${OV_WINDOWS_DEPS}/include)
target_compile_definitions(PkgConfig::IDN2 INTERFACE IDN2_STATIC)

find_library(OV_UTF8PROC_LIBRARY NAMES libutf8proc.a utf8proc REQUIRED)
add_library(PkgConfig::UTF8PROC STATIC IMPORTED)
set_target_properties(PkgConfig::UTF8PROC PROPERTIES IMPORTED_LOCATION ${OV_UTF8PROC_LIBRARY})
target_include_directories(PkgConfig::UTF8PROC INTERFACE ${OV_WINDOWS_DEPS}/include)
target_compile_definitions(PkgConfig::UTF8PROC INTERFACE UTF8PROC_STATIC)

# The digest through bcrypt, the owner-only ACL through advapi32, the command
# line through shell32, address parsing through ws2_32; everything else of the C++ runtime linked in, so
# ov.exe needs no DLL of the cross compiler.
set(OV_PLATFORM_LIBRARIES bcrypt advapi32 shell32 ws2_32)
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

# The tests run under Wine in a private prefix beside the build, quietly.
set(OV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "Wine prefix of the Windows test runs")
set(OV_WINE_ENVIRONMENT "WINEPREFIX=${OV_WINE_PREFIX};WINEDEBUG=-all")
