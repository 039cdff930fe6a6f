# Read by ctest after the discovered test lists (tests/CMakeLists.txt), which
# name each program's tests in <program>_TESTS.
#
# The host arena's placement test starts its probe program a thousand times,
# two at a time: it keeps two of ctest's slots, starts before the short tests
# (its cost) so that it does not end the run alone, and has the time that a
# thousand sanitizer starts take on a loaded two-core machine.
list(FIND test_hal_memory_TESTS "HostArena.AThousandStartsAllGetTheFixedBase" arena_starts)
if(NOT arena_starts EQUAL -1)
  set_tests_properties("HostArena.AThousandStartsAllGetTheFixedBase"
    PROPERTIES PROCESSORS 2 COST 100000 TIMEOUT 900)
endif()
