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

# Re-run the configuration when HEAD moves (a commit, a checkout), so the
# commit in the version text never goes stale: depend on HEAD itself and on
# the file of the branch it points to (or packed-refs, where refs may live).
execute_process(COMMAND git rev-parse --absolute-git-dir
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE ov_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET RESULT_VARIABLE ov_git_dir_result)
execute_process(COMMAND git rev-parse --path-format=absolute --git-common-dir
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE ov_git_common_dir OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET RESULT_VARIABLE ov_git_common_result)
if(NOT ov_git_common_result EQUAL 0 OR ov_git_common_dir STREQUAL "")
  set(ov_git_common_dir "${ov_git_dir}")
endif()
if(ov_git_dir_result EQUAL 0 AND EXISTS "${ov_git_dir}/HEAD")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ov_git_dir}/HEAD")
  file(READ "${ov_git_dir}/HEAD" ov_git_head)
  if(ov_git_head MATCHES "^ref: ([^\n\r]+)")
    set(ov_git_ref "${CMAKE_MATCH_1}")
    foreach(dir IN ITEMS "${ov_git_dir}" "${ov_git_common_dir}")
      if(EXISTS "${dir}/${ov_git_ref}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${dir}/${ov_git_ref}")
      endif()
    endforeach()
  endif()
  if(EXISTS "${ov_git_common_dir}/packed-refs")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ov_git_common_dir}/packed-refs")
  endif()
endif()

# string(TIMESTAMP) honours SOURCE_DATE_EPOCH, which keeps builds reproducible.
string(TIMESTAMP OV_BUILD_TIME "%Y-%m-%dT%H:%M:%SZ" UTC)
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.hpp.in
               ${CMAKE_BINARY_DIR}/generated/build/version.hpp @ONLY)
