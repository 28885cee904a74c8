# Version text "{version} ({commit}, built {build_time})", fixed at configure time.
execute_process(COMMAND git rev-parse HEAD
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE OV_GIT_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET RESULT_VARIABLE git_result)
if(git_result EQUAL 0 AND OV_GIT_REVISION MATCHES "^[0-9a-fA-F]+$")
  string(TOLOWER "${OV_GIT_REVISION}" OV_GIT_REVISION)
  string(SUBSTRING "${OV_GIT_REVISION}" 0 12 OV_COMMIT)
else()
  set(OV_COMMIT "unknown")
endif()
# string(TIMESTAMP) honours SOURCE_DATE_EPOCH, which keeps builds reproducible.
string(TIMESTAMP OV_BUILD_TIME "%Y-%m-%dT%H:%M:%SZ" UTC)
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.hpp.in
               ${CMAKE_BINARY_DIR}/generated/build/version.hpp @ONLY)
