# Writes the build's revision into a generated unit, at configure time and at
# every build: the commit the source folder is at (git describe, with -dirty
# when files differ from it), or "unknown" when the folder is no git checkout.
# The unit is rewritten only when the text changes, so an unchanged revision
# compiles nothing. Usage: cmake -DSOURCE=<folder> -DOUTPUT=<file> -P Revision.cmake
execute_process(
  COMMAND git -C "${SOURCE}" describe --always --dirty --abbrev=12
  OUTPUT_VARIABLE revision
  RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(NOT status EQUAL 0 OR revision STREQUAL "")
  set(revision "unknown")
endif()
set(text "// The build's revision, written by cmake/Revision.cmake.\n#include \"diag/faults/build_revision.h\"\n\nconst char* build_revision() { return \"${revision}\"; }\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
