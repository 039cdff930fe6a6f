# Build tables: the per-build data tables that only the cartridge can give (the
# game-data manifest and recipe, the module pointer words and the level
# overlays' fix-up lists). They are build inputs, never part of the repository:
# VORNAX_BUILD_TABLES names the folder (its format is described in
# tests/data/romdata/build-tables/README.md).
#
# vornax_tablegen turns a folder into generated code under
# ${CMAKE_BINARY_DIR}/generated/build-tables/<set>/, compiled into an object
# library vornax_tables_<set>. A program links one such set as objects of its
# own, so the set's definitions replace the "no tables" fallbacks of the core.
# The set's module_symbols.h declares every home of module data by name and its
# romdata_symbols.h every host global of part romdata; generated/module_symbols.h
# and generated/romdata_symbols.h are the program's own set's (empty without
# tables).
#
# - vornax: the set from VORNAX_BUILD_TABLES; without it, none, and the program
#   refuses to start with a message that says so.
# - vornax_synthetic and test_hosting_romdata: the synthetic set checked in under
#   tests/data/romdata/build-tables, so the loader's tests run a real program
#   built exactly like a release, from tables made for the tests.
# - test_hosting_modules (and test_hosting_overlays): the synthetic module set under
#   tests/data/module_data/build-tables, and vornax_pack_probe, which runs the
#   layout checks of the same set built with misplaced pack symbols;
#   vornax_overlap_probe runs those of the small set under
#   tests/data/module_data/overlap-tables, whose pack symbols overlap.
# - test_hosting_modules_members: the set of the module rule's members at the
#   game's sizes and counts under tests/data/module_data/members-tables, and
#   vornax_members_probe, its layout checks with a symbol misplaced in each kind
#   of module.

set(VORNAX_BUILD_TABLES "" CACHE PATH
  "Folder of this build's data tables (romdata.manifest, romdata.recipe.tsv); empty builds a program that refuses to start")

add_executable(vornax_tablegen tools/tablegen/tablegen.cpp tools/tablegen/module_tables.cpp
  tools/tablegen/module_tables_match.cpp
  tools/tablegen/module_emit.cpp tools/tablegen/mount_tables.cpp tools/tablegen/data_bindings.cpp
  hosting/romdata/romdata_format.cpp)
target_include_directories(vornax_tablegen PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(vornax_tablegen PRIVATE ${VORNAX_UNTIMED_OPTIONS})

# vornax_build_tables(<set> <folder> [PADS SYMBOL=BYTES...] [WRITTEN_BY <target> TABLES <file>...]):
# the object library vornax_tables_<set>. A folder the build writes names the
# target that writes it and the tables it writes.
function(vornax_build_tables set folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "WRITTEN_BY" "PADS;TABLES")
  get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
  if(arg_WRITTEN_BY)
    set(inputs)
    foreach(table IN LISTS arg_TABLES)
      list(APPEND inputs "${folder}/${table}")
    endforeach()
    list(APPEND inputs ${arg_WRITTEN_BY})
  else()
    foreach(table romdata.manifest romdata.recipe.tsv)
      if(NOT EXISTS "${folder}/${table}")
        message(FATAL_ERROR "Build tables '${set}': ${folder}/${table} does not exist")
      endif()
    endforeach()
    # The pointer words, fix-up lists, mount rows, cross words and bindings: a
    # set of the game's tables must have them (vornax_tablegen says so); a set
    # made for the tests, marked by synthetic.txt, may leave them out.
    set(inputs "${folder}/romdata.manifest" "${folder}/romdata.recipe.tsv")
    foreach(table pointers.tsv fixups.tsv state_mounts.tsv cross_words.tsv data_bindings.tsv synthetic.txt)
      if(EXISTS "${folder}/${table}")
        list(APPEND inputs "${folder}/${table}")
      endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${folder}")
  endif()
  set(pads)
  foreach(pad IN LISTS arg_PADS)
    list(APPEND pads --pad ${pad})
  endforeach()
  set(out ${CMAKE_BINARY_DIR}/generated/build-tables/${set})
  file(MAKE_DIRECTORY ${out})
  # The modules' tables are assembler (module_tables.S); module_data.cpp holds
  # only the routines that walk them.
  set(sources ${out}/romdata_build.cpp ${out}/module_data.cpp ${out}/module_homes.S ${out}/module_tables.S
    ${out}/mount_tables.cpp ${out}/data_bindings.cpp)
  add_custom_command(
    OUTPUT ${sources} ${out}/module_symbols.h ${out}/romdata_symbols.h ${out}/romdata.manifest ${out}/romdata.recipe.tsv
    COMMAND vornax_tablegen --game "${CMAKE_SOURCE_DIR}/tools/tablegen/game" --keys "${data_keys_table}" ${pads}
      "${folder}" "${out}"
    DEPENDS vornax_tablegen ${inputs} ${data_keys_table} ${CMAKE_SOURCE_DIR}/tools/tablegen/game/members.tsv
      ${CMAKE_SOURCE_DIR}/tools/tablegen/game/relinks.tsv ${CMAKE_SOURCE_DIR}/tools/tablegen/game/cross.tsv
    COMMENT "Generating build tables '${set}' from ${folder}"
    VERBATIM)
  add_library(vornax_tables_${set} OBJECT ${sources})
  target_include_directories(vornax_tables_${set} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  # The benchmarks time the tables in the plain build; in a sanitizer build
  # they only run (the module routines alone took minutes to optimise there).
  target_compile_options(vornax_tables_${set} PRIVATE ${VORNAX_UNTIMED_OPTIONS})
  # The generated unit embeds both tables with .incbin.
  set_source_files_properties(${out}/romdata_build.cpp PROPERTIES
    OBJECT_DEPENDS "${out}/romdata.manifest;${out}/romdata.recipe.tsv")
endfunction()

if(VORNAX_BUILD_TABLES)
  vornax_build_tables(release "${VORNAX_BUILD_TABLES}")
  target_link_libraries(vornax PRIVATE vornax_tables_release)
  set(program_symbols "#include \"build-tables/release/module_symbols.h\"\n")
  set(program_romdata_symbols "#include \"build-tables/release/romdata_symbols.h\"\n")
else()
  set(program_symbols "// Built without build tables: there is no module data to name.\n#include \"hosting/modules/module_data.h\"\n")
  set(program_romdata_symbols "// Built without build tables: there is no main-program object to name.\n#include \"hosting/types.h\"\n")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/module_symbols.h
  CONTENT "// The homes of this program's module data by name (generated).\n#pragma once\n${program_symbols}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/romdata_symbols.h
  CONTENT "// The main program's objects of part romdata by name (generated).\n#pragma once\n${program_romdata_symbols}")

if(TARGET test_hosting_romdata)
  # The synthetic set's tables, written by the build from the tests' own
  # description of the set (tests/support/synthetic_set.h) with the demo's
  # tables and files (tests/support/demo), and the demo cartridge's dump
  # (tests/support/demo_cartridge.h) that those tables describe. The file
  # formats' builders are the tests' own.
  add_executable(vornax_synthgen tools/synthgen/synthgen.cpp tests/support/synthetic_set.cpp
    tests/support/binding_set.cpp tests/support/demo_set.cpp tests/support/demo_cartridge.cpp
    tests/support/dump_builder.cpp tests/support/cart_formats.cpp tests/support/synthetic_sdat.cpp
    tests/support/synthetic_model.cpp tests/support/demo_cast.cpp tests/support/particle_archive.cpp
    ${VORNAX_DEMO_ART_SOURCES} ${demo_table_files} ${VORNAX_DEMO_TABLES_UNIT} hosting/romdata/sha256.cpp)
  # The Player's state objects are written from the generated cell table.
  target_include_directories(vornax_synthgen PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated
    ${CMAKE_BINARY_DIR}/generated/player_states)
  add_dependencies(vornax_synthgen vornax_player_states)
  target_compile_options(vornax_synthgen PRIVATE ${VORNAX_UNTIMED_OPTIONS})
  set(synthetic_tables ${CMAKE_BINARY_DIR}/generated/synthetic-tables)
  set(synthetic_table_files romdata.manifest romdata.recipe.tsv data_bindings.tsv pointers.tsv fixups.tsv synthetic.txt)
  set(demo_cartridge ${CMAKE_BINARY_DIR}/generated/demo-cartridge/vornax-demo.qvr)
  set(demo_save ${CMAKE_BINARY_DIR}/generated/demo-cartridge/vornax-demo.sav)
  file(MAKE_DIRECTORY ${synthetic_tables} ${CMAKE_BINARY_DIR}/generated/demo-cartridge)
  set(synthetic_outputs)
  foreach(table IN LISTS synthetic_table_files)
    list(APPEND synthetic_outputs ${synthetic_tables}/${table})
  endforeach()
  add_custom_command(OUTPUT ${synthetic_outputs} ${demo_cartridge} ${demo_save}
    COMMAND vornax_synthgen ${synthetic_tables} ${demo_cartridge}
    DEPENDS vornax_synthgen
    COMMENT "Writing the synthetic set's build tables and the demo cartridge"
    VERBATIM)
  add_custom_target(vornax_demo_cartridge DEPENDS ${demo_cartridge} ${demo_save})
  vornax_build_tables(synthetic ${synthetic_tables} WRITTEN_BY vornax_synthgen TABLES ${synthetic_table_files})

  # The small set of the bindings' tests, written by the same tool.
  if(TARGET test_hosting_romdata_bindings)
    set(binding_tables ${CMAKE_BINARY_DIR}/generated/binding-tables)
    file(MAKE_DIRECTORY ${binding_tables})
    set(binding_table_files romdata.manifest romdata.recipe.tsv data_bindings.tsv synthetic.txt)
    set(binding_outputs)
    foreach(table IN LISTS binding_table_files)
      list(APPEND binding_outputs ${binding_tables}/${table})
    endforeach()
    add_custom_command(OUTPUT ${binding_outputs}
      COMMAND vornax_synthgen --set bindings ${binding_tables}
      DEPENDS vornax_synthgen
      COMMENT "Writing the bindings' test set"
      VERBATIM)
    vornax_build_tables(bindings ${binding_tables} WRITTEN_BY vornax_synthgen TABLES ${binding_table_files})
    target_link_libraries(test_hosting_romdata_bindings PRIVATE vornax_tables_bindings)
  endif()
  add_executable(vornax_synthetic ${VORNAX_ENTRY_SOURCES})
  add_dependencies(vornax_synthetic vornax_demo_cartridge)
  target_link_libraries(vornax_synthetic PRIVATE vornax_tables_synthetic
    "$<LINK_GROUP:RESCAN,vornax_core,vornax_seams>")
  set_target_properties(vornax_synthetic PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  target_link_libraries(test_hosting_romdata PRIVATE vornax_tables_synthetic)
  add_dependencies(test_hosting_romdata vornax_synthetic)
  # The inter-processor and cartridge tests, and the extraction command's test
  # (with only a dump beside it), the scenes' boot runs, the probes' level
  # runs, the demo cartridge's road, the presentation's choice, and the
  # program tests of the raster recording, the editor channel, the course
  # probes and the skipped class start the program built from the synthetic
  # set too. (The raster recording's and the editor channel's are programs of
  # their own, so that the threaded tests of their folders build without it.)
  foreach(test test_hal_ipc test_hal_cartridge test_frontend_first_run test_src_scenes_integration
      test_tools_synthgen test_tools_synthgen_player_roads test_tools_synthgen_star_roads
      test_tools_synthgen_course_roads test_tools_synthgen_sights_and_sounds test_diag_probes test_render_present test_render_raster_program
      test_mods_editor_session_program test_host_frame_selftest test_hosting_units
      test_src_minigames_hosting)
    if(TARGET ${test})
      add_dependencies(${test} vornax_synthetic)
    endif()
  endforeach()
  # The test programs that boot the demo cartridge in their own processes,
  # linked as the program built from the synthetic set is: its tables and the
  # entry's static objects (all of host/entry but main). The Player's road
  # world, the start-up's level road, the frame loop's level change, the
  # static initialisers' test (it runs them as the program does), the level
  # boot's tests, the minigame scene base's road, the minigame records' road
  # and the minigame menu's road.
  set(demo_entry_objects ${VORNAX_ENTRY_SOURCES})
  list(FILTER demo_entry_objects EXCLUDE REGEX "host/entry/main\\.cpp$")
  foreach(test test_src_player_road_world test_host_startup_level_road test_host_frame_level_change test_host_entry
          test_hal_level_demo_boot test_src_minigames_base_road test_src_minigames_records_road
          test_src_minigames_menu_road)
    if(TARGET ${test})
      target_sources(${test} PRIVATE ${demo_entry_objects})
      target_link_libraries(${test} PRIVATE vornax_tables_synthetic)
      add_dependencies(${test} vornax_synthetic)
    endif()
  endforeach()
  # The level path's tests mount the synthetic set's level overlays and start
  # the program built from it.
  if(TARGET test_hal_level)
    target_link_libraries(test_hal_level PRIVATE vornax_tables_synthetic)
    add_dependencies(test_hal_level vornax_synthetic)
  endif()
endif()

if(TARGET test_hosting_modules)
  vornax_build_tables(modules tests/data/module_data/build-tables)
  target_link_libraries(test_hosting_modules PRIVATE vornax_tables_modules)
  # The generator's own rules (pack layout, target choice), tested directly.
  target_sources(test_hosting_modules PRIVATE tools/tablegen/module_tables.cpp tools/tablegen/module_tables_match.cpp
    tools/tablegen/mount_tables.cpp)

  # The same set with pack symbols misplaced on purpose: its layout checks must
  # print exactly the lines the misplacements call for.
  vornax_build_tables(modules_padded tests/data/module_data/build-tables PADS
    data_ov009_02112bc4=4 data_ov046_02111268=-4)
  add_executable(vornax_pack_probe tools/tablegen/pack_probe.cpp)
  target_link_libraries(vornax_pack_probe PRIVATE vornax_tables_modules_padded
    "$<LINK_GROUP:RESCAN,vornax_core,vornax_seams>")
  set_target_properties(vornax_pack_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(test_hosting_modules vornax_pack_probe)

  # A small set whose pack symbols overlap on the cartridge, which no pack can
  # lay out at their cartridge distances: its layout checks must report them.
  vornax_build_tables(modules_overlap tests/data/module_data/overlap-tables)
  add_executable(vornax_overlap_probe tools/tablegen/pack_probe.cpp)
  target_link_libraries(vornax_overlap_probe PRIVATE vornax_tables_modules_overlap
    "$<LINK_GROUP:RESCAN,vornax_core,vornax_seams>")
  set_target_properties(vornax_overlap_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(test_hosting_modules vornax_overlap_probe)
endif()

# The modules of the module rule at the game's sizes and counts: the set under
# tests/data/module_data/members-tables, and vornax_members_probe, which runs the
# layout checks of the same set built with a symbol misplaced in each kind of
# module.
if(TARGET test_hosting_modules_members)
  vornax_build_tables(members tests/data/module_data/members-tables)
  target_link_libraries(test_hosting_modules_members PRIVATE vornax_tables_members)
  target_sources(test_hosting_modules_members PRIVATE tests/hosting/modules/synthetic_modules.cpp
    tools/tablegen/module_tables.cpp tools/tablegen/module_tables_match.cpp)
  vornax_build_tables(members_padded tests/data/module_data/members-tables PADS
    data_ov007_020d7dc0=-4 g_profile_KS_MIZU=4 data_ov023_0211209c=4 data_ov024_02113960=-4
    data_ov039_021118ec=4 data_ov043_02111b08=4 g_profile_GARRO=4 data_ov004_020b9e00=4
    g_profile_MINIGAME=4 data_ov005_020c24d8=4 data_ov005_020c2c28=4 _ZTI17dScMgTrampoline_c=-4 g_profile_TSUBOMIN=4 data_ov092_02132568=4
    g_profile_WL_POLELIFT=4 g_profile_FRS_ICEBLOCK=4 g_profile_WC_MIZU=4 g_profile_MONKEY_STAR=4 g_profile_TD_WATER=4
    g_profile_TT_WATER=4 g_profile_RC_HANE=4 g_profile_KM3_DORIFU=4 g_profile_MABUTO=4 g_profile_ZUBIKING=4
    g_profile_ENTRY=4 g_profile_HOIRI=4 g_profile_SHARK=4 g_profile_TORNADO=4)
  add_executable(vornax_members_probe tools/tablegen/pack_probe.cpp)
  target_link_libraries(vornax_members_probe PRIVATE vornax_tables_members_padded
    "$<LINK_GROUP:RESCAN,vornax_core,vornax_seams>")
  set_target_properties(vornax_members_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(test_hosting_modules_members vornax_members_probe)
endif()

# The band's tests set the minigame framework's current scene and screen gap
# where the framework keeps them, in overlay 4's data: the members set holds
# those words at their console places.
if(TARGET test_render_band AND TARGET vornax_tables_members)
  target_link_libraries(test_render_band PRIVATE vornax_tables_members)
endif()

# The overlay mount's tests mount every row of the program's descriptor table
# over the synthetic module set.
if(TARGET test_hosting_overlays)
  if(NOT TARGET vornax_tables_modules)
    vornax_build_tables(modules tests/data/module_data/build-tables)
  endif()
  target_link_libraries(test_hosting_overlays PRIVATE vornax_tables_modules)
  target_sources(test_hosting_overlays PRIVATE tests/hosting/modules/synthetic_modules.cpp)
endif()
