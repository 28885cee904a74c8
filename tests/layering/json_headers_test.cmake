# The whole JSON library (nlohmann/json.hpp, some 70,000 lines once
# preprocessed) is compiled only where values are built or read: no header of
# src/ brings it in, directly or through the project's other headers, except
# the decoding templates and the issue records (whose custom fields hold
# untyped values); the rest get by with nlohmann/json_fwd.hpp. The output
# module, which every command includes, brings in no JSON header at all.
#
#     cmake -DROOT=<tree> -P json_headers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(whole_library_allowed ov/issue_models.hpp ov/decoding.hpp ov/api/detail.hpp support/json/record.hpp)

file(GLOB_RECURSE headers RELATIVE ${ROOT}/src ${ROOT}/src/*.hpp)
# Each header's own includes: "<...>" names, as written.
foreach(header IN LISTS headers)
  file(STRINGS ${ROOT}/src/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]+>")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*$" "\\1" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set("includes_${header}" "${names}")
endforeach()

# reach(header out): everything `header` includes, through the project's
# headers, itself left out.
function(reach header out)
  set(seen)
  set(pending ${includes_${header}})
  while(pending)
    list(POP_FRONT pending next)
    if(next IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${next}")
    if(next IN_LIST headers)
      list(APPEND pending ${includes_${next}})
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

set(failures)
foreach(header IN LISTS headers)
  reach(${header} reached)
  if("nlohmann/json.hpp" IN_LIST reached AND NOT header IN_LIST whole_library_allowed)
    list(APPEND failures "src/${header} brings in nlohmann/json.hpp")
  endif()
endforeach()
reach(support/output.hpp reached)
foreach(name IN LISTS reached)
  if(name MATCHES "^(nlohmann/|support/json/)")
    list(APPEND failures "src/support/output.hpp brings in ${name}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${report}")
endif()
