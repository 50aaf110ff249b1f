# Runs the door check on a small tree with known faults: it must fail and name exactly these.
#
# Run as: cmake -DCHECK=<check_includes.cmake> -DFIXTURE=<tree> -P check_fixture.cmake
cmake_minimum_required(VERSION 3.20)
set(expected
    "engine3d/e.h: #  include \"parts/a/a.h\""
    "engine3d/e.h: #include <sys/mman.h>"
    "partlib/p.h: #include \"engine3d/e.h\""
    "parts/a/a.cpp: #include \"parts/b/b.h\""
    "parts/a/a.cpp: #include <SDL2/SDL.h>"
    "parts/b/b.h: #include <host/window.h>"
    "show/s.cpp: #include \"host/window.h\""
    "show/s.cpp: #include <linux/futex.h>")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "the door check passed a tree with faults:\n${out}${err}")
endif()
# The reported lines, "FILE: INCLUDE (why)", as "FILE: INCLUDE".
string(REGEX MATCHALL "[^ \n]+: #[^\n]*" reported "${err}")
set(got "")
foreach(line ${reported})
  string(REGEX REPLACE " \\([^()]*\\)$" "" line "${line}")
  list(APPEND got "${line}")
endforeach()
list(SORT got)
if(NOT got STREQUAL expected)
  string(REPLACE ";" "\n  " got_text "${got}")
  string(REPLACE ";" "\n  " want_text "${expected}")
  message(FATAL_ERROR "reported:\n  ${got_text}\nwanted:\n  ${want_text}\nfull message:\n${err}")
endif()
message(STATUS "the door check names every fault of the tree and nothing else")
