# The C entries of the game's members (the adapters): one declarative member
# table per set, turned by vornax_adaptergen into adapters.h and 32 small
# units under ${CMAKE_BINARY_DIR}/generated/adapters/<set>/ (the table's format
# is described at the top of tools/adaptergen/adaptergen.cpp).
#
# - core: hosting/adapters/members.tsv, the rows whose members are built, in
#   vornax_core. A row is added when its class's member exists; until then its
#   entry is a stand-in in seams/. The rows that only the game's symbol list
#   can give come from members.tsv of the build tables (VORNAX_BUILD_TABLES,
#   cmake/BuildTables.cmake) when the folder has one; without it there are none.
# - synthetic: tests/data/adapters/members.tsv with the test classes of
#   tests/tools/adaptergen, and tests/data/adapters/build-tables/members.tsv
#   standing for a build folder's table, linked into test_tools_adaptergen.

add_executable(vornax_adaptergen tools/adaptergen/adaptergen.cpp)
target_compile_options(vornax_adaptergen PRIVATE ${VORNAX_UNTIMED_OPTIONS})
set_target_properties(vornax_adaptergen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# vornax_adapters(<set> <table> <target> [BUILD_TABLE <table>]): the set's
# units, added to the target.
function(vornax_adapters set table target)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "BUILD_TABLE" "")
  get_filename_component(table "${table}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
  set(extra)
  set(inputs "${table}")
  if(arg_BUILD_TABLE)
    get_filename_component(build_table "${arg_BUILD_TABLE}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
    list(APPEND extra --build-table "${build_table}")
    list(APPEND inputs "${build_table}")
  endif()
  set(out ${CMAKE_BINARY_DIR}/generated/adapters/${set})
  file(MAKE_DIRECTORY ${out})
  set(sources)
  foreach(k RANGE 31)  # the generator's kShards units
    list(APPEND sources ${out}/adapters_${k}.cpp)
  endforeach()
  add_custom_command(
    OUTPUT ${sources} ${out}/adapters.h
    COMMAND vornax_adaptergen "${table}" "${out}" ${extra}
    DEPENDS vornax_adaptergen ${inputs}
    COMMENT "Generating the member entries '${set}' from ${table}"
    VERBATIM)
  # The target may be defined in another folder, where the rule above is not
  # seen: a target of this folder makes the files, and the units that include
  # the header wait for it.
  add_custom_target(vornax_adapters_${set} DEPENDS ${sources} ${out}/adapters.h)
  set_source_files_properties(${sources} ${out}/adapters.h TARGET_DIRECTORY ${target} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${sources})
  add_dependencies(${target} vornax_adapters_${set})
  target_include_directories(${target} PRIVATE ${out})
endfunction()

set(core_build_table)
if(VORNAX_BUILD_TABLES AND EXISTS "${VORNAX_BUILD_TABLES}/members.tsv")
  set(core_build_table BUILD_TABLE "${VORNAX_BUILD_TABLES}/members.tsv")
endif()
vornax_adapters(core hosting/adapters/members.tsv vornax_core ${core_build_table})
if(TARGET test_tools_adaptergen)
  vornax_adapters(synthetic tests/data/adapters/members.tsv test_tools_adaptergen
    BUILD_TABLE tests/data/adapters/build-tables/members.tsv)
  add_dependencies(test_tools_adaptergen vornax_adaptergen)
endif()
