# The Player's state hosting: src/player/player_states.tsv, one declarative
# table of every state cell and sub-step address with its host body, turned by
# vornax_stategen into player_state_table.h and player_state_table.cpp under
# ${CMAKE_BINARY_DIR}/generated/player_states/ (the table's format is described
# at the top of tools/stategen/stategen.cpp), compiled into vornax_core.

add_executable(vornax_stategen tools/stategen/stategen.cpp)
target_compile_options(vornax_stategen PRIVATE ${VORNAX_UNTIMED_OPTIONS})
set_target_properties(vornax_stategen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

set(player_states_table ${CMAKE_SOURCE_DIR}/src/player/player_states.tsv)
set(player_states_out ${CMAKE_BINARY_DIR}/generated/player_states)
file(MAKE_DIRECTORY ${player_states_out})
add_custom_command(
  OUTPUT ${player_states_out}/player_state_table.cpp ${player_states_out}/player_state_table.h
  COMMAND vornax_stategen "${player_states_table}" "${player_states_out}"
  DEPENDS vornax_stategen ${player_states_table}
  COMMENT "Generating the Player's state hosting from ${player_states_table}"
  VERBATIM)
add_custom_target(vornax_player_states
  DEPENDS ${player_states_out}/player_state_table.cpp ${player_states_out}/player_state_table.h)
set_source_files_properties(${player_states_out}/player_state_table.cpp ${player_states_out}/player_state_table.h
  TARGET_DIRECTORY vornax_core PROPERTIES GENERATED TRUE)
target_sources(vornax_core PRIVATE ${player_states_out}/player_state_table.cpp)
target_include_directories(vornax_core PUBLIC ${player_states_out})
add_dependencies(vornax_core vornax_player_states)
if(TARGET test_tools_stategen)
  add_dependencies(test_tools_stategen vornax_stategen)
endif()
