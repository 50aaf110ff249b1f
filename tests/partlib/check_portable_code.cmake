# Checks that libraries built without the x86 vector paths hold none of their code: no AVX
# register, no SSE4.1 byte insert, no reference to the processor feature test.
#
# Run as: cmake -DOBJDUMP=<objdump> -DNM=<nm> "-DLIBRARIES=<a;b;...>" -P check_portable_code.cmake
cmake_minimum_required(VERSION 3.20)
set(bad "")
foreach(library ${LIBRARIES})
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${library} OUTPUT_VARIABLE code
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${library}")
  endif()
  execute_process(COMMAND ${NM} ${library} OUTPUT_VARIABLE symbols)
  string(REGEX MATCHALL "%ymm[0-9]+|pinsrb" found "${code}")
  list(LENGTH found count)
  if(count GREATER 0)
    string(APPEND bad "  ${library}: ${count} AVX or SSE4.1 instructions\n")
  endif()
  if(symbols MATCHES "__cpu_model|__cpu_indicator_init")
    string(APPEND bad "  ${library}: the processor feature test\n")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "Portable builds that hold x86 vector code:\n${bad}")
endif()
message(STATUS "the portable builds hold no AVX, SSE4.1 or feature-test code")
