# The libraries ov links, as the targets CURL::libcurl, nlohmann_json::nlohmann_json,
# yaml-cpp, fmt::fmt and PkgConfig::IDN2, and in OV_PLATFORM_LIBRARIES what the
# platform layer needs (the digest and memory wiping).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/DependenciesWindows.cmake)
  return()
endif()
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(fmt REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
find_package(Threads REQUIRED)
set(OV_PLATFORM_LIBRARIES OpenSSL::Crypto)
