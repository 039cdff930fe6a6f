# The registry lists of the actor and the scene classes: every hosting row of a header below src/
# (a struct named <Class>_row at the start of a line, its base after a colon
# on that line or the next) joins the program's registry, in the order of the
# headers' paths and of the rows in each. The build writes
# generated/hosted_units/hosted_units.h, which includes those headers and
# lists the rows as one UnitList, and the units hosted_units_part_<k>.cpp,
# which give the registry rows of consecutive runs of those headers
# (src/framework/actor_classes.cpp joins them into the registry's table, in
# order); the scene rows (<Class>_scene_row) go to hosted_scenes.h, one
# SceneList (src/framework/scene_classes.cpp finds the scenes' factories and
# seats in it), and hosted_modules.cpp is the actor overlays' set-up list of
# every module row (a struct named <Name>_module, hosting/units/unit_module.h);
# each file is rewritten only when it changes.
set(hosted_units_out ${CMAKE_BINARY_DIR}/generated/hosted_units)
file(MAKE_DIRECTORY ${hosted_units_out})
file(GLOB_RECURSE hosted_units_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h)
# As many parts as src/framework/hosted_unit_parts.h declares.
set(hosted_units_parts 4)
set(hosted_units_part_sources)
math(EXPR hosted_units_last_part "${hosted_units_parts} - 1")
foreach(k RANGE 0 ${hosted_units_last_part})
  list(APPEND hosted_units_part_sources ${hosted_units_out}/hosted_units_part_${k}.cpp)
endforeach()
list(APPEND hosted_units_part_sources ${hosted_units_out}/hosted_modules.cpp)
add_custom_command(
  OUTPUT ${hosted_units_out}/hosted_units.stamp
  BYPRODUCTS ${hosted_units_out}/hosted_units.h ${hosted_units_out}/hosted_scenes.h ${hosted_units_part_sources}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${hosted_units_out}/hosted_units.h
          -DPARTS=${hosted_units_parts} -P ${CMAKE_SOURCE_DIR}/cmake/hosted_units_list.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${hosted_units_out}/hosted_units.stamp
  DEPENDS ${hosted_units_headers} ${CMAKE_SOURCE_DIR}/cmake/hosted_units_list.cmake
  COMMENT "Listing the hosting rows of the actor classes"
  VERBATIM)
add_custom_target(vornax_hosted_units DEPENDS ${hosted_units_out}/hosted_units.stamp)
add_dependencies(vornax_core vornax_hosted_units)
target_include_directories(vornax_core PUBLIC ${hosted_units_out})
# A build from the units some programs link (CMakeLists.txt's link maps)
# compiles only the parts they link.
set(hosted_units_linked_parts ${hosted_units_part_sources})
vornax_keep_linked(hosted_units_linked_parts libvornax_core.a)
target_sources(vornax_core PRIVATE ${hosted_units_linked_parts})
