# The layering check on a tree whose includes cross its tables: it fails and
# names every crossing, and nothing else (the system headers and system
# macros of its support/platform/ folder are no crossing; those of a file
# whose name only begins like it are, as are the macros of a command). It
# runs twice: where it lies, and
# from a copy below a folder named src (a checkout in ~/src/ov), whose error
# text then carries "src/" in the check's own path.
#
#     cmake -DCHECK=<CheckLayers.cmake> -DTREE=<tree> -DWORK=<scratch dir> -P check_layers_test.cmake
set(expected
    "src/commands/mod.cpp: commands may not use libcurl (curl/curl.h)"
    "src/commands/mod.cpp: commands may not use libidn2 (idn2.h)"
    "src/commands/open.hpp: commands may not test _WIN32 (only support/platform/ tells the systems apart)"
    "src/commands/open.hpp: commands may not test __linux__ (only support/platform/ tells the systems apart)"
    "src/commands/open.hpp: commands may not test __APPLE__ (only support/platform/ tells the systems apart)"
    "src/extra/stray.cpp: its folder is not in the table of ARCHITECTURE.md"
    "src/ov/client.cpp: ov may not include commands/mod.hpp (commands)"
    "src/ov/client.cpp: ov may not include runtime.hpp (runtime)"
    "src/support/platform_like.cpp: support may not test __linux__ (only support/platform/ tells the systems apart)"
    "src/support/platform_like.cpp: support may not use system headers (sys/stat.h)"
    "src/support/text.hpp: support may not use system headers (unistd.h)"
    "11 crossing(s) of the tables of ARCHITECTURE.md")

# expect_crossings_named(check tree): the check at `check`, run on `tree`,
# fails and reports exactly the expected lines.
function(expect_crossings_named check tree)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${check}
                  RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE out)
  if(status EQUAL 0)
    message(FATAL_ERROR "${check} passed a tree whose includes cross its tables:\n${out}${report}")
  endif()
  # Only the check's own lines: a crossing starts its line with the source's
  # path below the tree, and the total is the text of the fatal error, which
  # CMake indents. CMake's "CMake Error at <path of the check>" line is not
  # one of them, whatever that path holds.
  string(REPLACE ";" "," text "${report}")
  string(REPLACE "\n" ";" lines "${text}")
  set(found)
  foreach(line IN LISTS lines)
    if(line MATCHES "^src/" OR line MATCHES "^ +[0-9]+ crossing\\(s\\) ")
      string(STRIP "${line}" line)
      list(APPEND found "${line}")
    endif()
  endforeach()
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n" want "${expected}")
    string(REPLACE ";" "\n" got "${found}")
    message(FATAL_ERROR "${check}\nexpected:\n${want}\n\ngot:\n${got}\n\nfull report:\n${report}")
  endif()
endfunction()

expect_crossings_named(${CHECK} ${TREE})

set(copy ${WORK}/src/ov)
file(REMOVE_RECURSE ${WORK})
file(COPY ${CHECK} DESTINATION ${copy}/cmake)
file(COPY ${TREE}/ DESTINATION ${copy}/tree)
expect_crossings_named(${copy}/cmake/CheckLayers.cmake ${copy}/tree)
file(REMOVE_RECURSE ${WORK})
