# The registry's units (every hosting row of an actor, a scene, a process and a
# module, with the headers they include) compiled, syntax only, by the other
# compiler of the machine: the program scripts/run builds is made with the
# system's c++, the tests with clang, and a row that one of them takes and the
# other refuses breaks the build a player makes. Fails naming each unit the
# compiler refuses, with its first errors.
#
#   cmake -DCXX=<compiler> -DINCLUDES=<dir|dir|...> -DUNITS=<file|file|...> -P rows_check.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT CXX OR NOT EXISTS "${CXX}")
  message(FATAL_ERROR "rows_check: no second compiler (\"${CXX}\"): scripts/install-deps installs g++ and clang")
endif()
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" units "${UNITS}")
set(flags -std=c++20 -fsyntax-only -w)
foreach(dir IN LISTS includes)
  list(APPEND flags "-I${dir}")
endforeach()
set(refused 0)
foreach(unit IN LISTS units)
  if(NOT EXISTS "${unit}")
    message(SEND_ERROR "rows_check: ${unit} is not there (is the build made?)")
    math(EXPR refused "${refused} + 1")
    continue()
  endif()
  execute_process(COMMAND "${CXX}" ${flags} "${unit}" RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    string(SUBSTRING "${errors}" 0 3000 errors)
    message(SEND_ERROR "rows_check: ${CXX} refuses ${unit}:\n${errors}")
    math(EXPR refused "${refused} + 1")
  endif()
endforeach()
list(LENGTH units count)
if(refused GREATER 0)
  message(FATAL_ERROR "rows_check: ${refused} of ${count} units refused")
endif()
message(STATUS "rows_check: ${CXX} takes all ${count} units")
