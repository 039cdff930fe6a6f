# Build tables: the per-build data tables that only the cartridge can give (the
# game-data manifest and recipe today; the module-data tables later). They are
# build inputs, never part of the repository: VORNAX_BUILD_TABLES names the
# folder (its format is described in tests/data/romdata/build-tables/README.md).
#
# vornax_tablegen turns a folder into generated code under
# ${CMAKE_BINARY_DIR}/generated/build-tables/<set>/, compiled into an object
# library vornax_tables_<set>. A program links one such set as objects of its
# own, so the set's definitions replace the "no tables" fallbacks of the core.
#
# - vornax: the set from VORNAX_BUILD_TABLES; without it, none, and the program
#   refuses to start with a message that says so.
# - vornax_synthetic and test_romdata: the synthetic set checked in under
#   tests/data/romdata/build-tables, so the loader's tests run a real program
#   built exactly like a release, from tables made for the tests.

set(VORNAX_BUILD_TABLES "" CACHE PATH
  "Folder of this build's data tables (romdata.manifest, romdata.recipe.tsv); empty builds a program that refuses to start")

add_executable(vornax_tablegen tools/tablegen/tablegen.cpp hosting/romdata_format.cpp)
target_include_directories(vornax_tablegen PRIVATE ${CMAKE_SOURCE_DIR})

# vornax_build_tables(<set> <folder>): the object library vornax_tables_<set>.
function(vornax_build_tables set folder)
  get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
  foreach(table romdata.manifest romdata.recipe.tsv)
    if(NOT EXISTS "${folder}/${table}")
      message(FATAL_ERROR "Build tables '${set}': ${folder}/${table} does not exist")
    endif()
  endforeach()
  set(out ${CMAKE_BINARY_DIR}/generated/build-tables/${set})
  file(MAKE_DIRECTORY ${out})
  add_custom_command(
    OUTPUT ${out}/romdata_build.cpp ${out}/romdata.manifest ${out}/romdata.recipe.tsv
    COMMAND vornax_tablegen "${folder}" "${out}"
    DEPENDS vornax_tablegen "${folder}/romdata.manifest" "${folder}/romdata.recipe.tsv"
    COMMENT "Generating build tables '${set}' from ${folder}"
    VERBATIM)
  add_library(vornax_tables_${set} OBJECT ${out}/romdata_build.cpp)
  target_include_directories(vornax_tables_${set} PRIVATE ${CMAKE_SOURCE_DIR})
  # The generated unit embeds both tables with .incbin.
  set_source_files_properties(${out}/romdata_build.cpp PROPERTIES
    OBJECT_DEPENDS "${out}/romdata.manifest;${out}/romdata.recipe.tsv")
endfunction()

if(VORNAX_BUILD_TABLES)
  vornax_build_tables(release "${VORNAX_BUILD_TABLES}")
  target_link_libraries(vornax PRIVATE vornax_tables_release)
endif()

if(TARGET test_romdata)
  vornax_build_tables(synthetic tests/data/romdata/build-tables)
  add_executable(vornax_synthetic ${VORNAX_ENTRY_SOURCES})
  target_link_libraries(vornax_synthetic PRIVATE vornax_tables_synthetic
    "$<LINK_GROUP:RESCAN,vornax_core,vornax_seams>")
  set_target_properties(vornax_synthetic PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  target_link_libraries(test_romdata PRIVATE vornax_tables_synthetic)
  add_dependencies(test_romdata vornax_synthetic)
  if(VORNAX_BUILD_TABLES)
    set(has_tables 1)
  else()
    set(has_tables 0)
  endif()
  target_compile_definitions(test_romdata PRIVATE
    VORNAX_SYNTHETIC_BINARY="$<TARGET_FILE:vornax_synthetic>"
    VORNAX_TABLEGEN="$<TARGET_FILE:vornax_tablegen>"
    VORNAX_SYNTHETIC_TABLES="${CMAKE_SOURCE_DIR}/tests/data/romdata/build-tables"
    VORNAX_HAS_BUILD_TABLES=${has_tables})
endif()
