# The layering check on a tree whose includes cross its tables: it fails and
# names every crossing, and nothing else.
#
#     cmake -DCHECK=<CheckLayers.cmake> -DTREE=<tree> -P check_layers_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREE} -P ${CHECK}
                RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree whose includes cross its tables:\n${out}${report}")
endif()
set(expected
    "src/commands/mod.cpp: commands may not use libcurl (curl/curl.h)"
    "src/commands/mod.cpp: commands may not use libidn2 (idn2.h)"
    "src/extra/stray.cpp: its folder is not in the table of ARCHITECTURE.md"
    "src/ov/client.cpp: ov may not include commands/mod.hpp (commands)"
    "src/ov/client.cpp: ov may not include runtime.hpp (runtime)"
    "5 include(s) cross the tables of ARCHITECTURE.md")
string(REGEX MATCHALL "src/[^\n]*|[0-9]+ include\\(s\\)[^\n]*" found "${report}")
string(REGEX REPLACE "\n *" " " found "${found}")
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n" want "${expected}")
  string(REPLACE ";" "\n" got "${found}")
  message(FATAL_ERROR "expected:\n${want}\n\ngot:\n${got}\n\nfull report:\n${report}")
endif()
