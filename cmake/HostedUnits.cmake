# The actor classes' registry list: every hosting row of a header below src/
# (a struct named <Class>_row at the start of a line, its base after a colon
# on that line or the next) joins the program's registry, in the order of the
# headers' paths and of the rows in each. The build writes
# generated/hosted_units/hosted_units.h, which includes those headers and
# lists the rows as one UnitList (src/framework/actor_classes.cpp turns it
# into the registry's table); the header is rewritten only when the list
# changes.
set(hosted_units_out ${CMAKE_BINARY_DIR}/generated/hosted_units)
file(MAKE_DIRECTORY ${hosted_units_out})
file(GLOB_RECURSE hosted_units_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h)
add_custom_command(
  OUTPUT ${hosted_units_out}/hosted_units.stamp
  BYPRODUCTS ${hosted_units_out}/hosted_units.h
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${hosted_units_out}/hosted_units.h
          -P ${CMAKE_SOURCE_DIR}/cmake/hosted_units_list.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${hosted_units_out}/hosted_units.stamp
  DEPENDS ${hosted_units_headers} ${CMAKE_SOURCE_DIR}/cmake/hosted_units_list.cmake
  COMMENT "Listing the hosting rows of the actor classes"
  VERBATIM)
add_custom_target(vornax_hosted_units DEPENDS ${hosted_units_out}/hosted_units.stamp)
add_dependencies(vornax_core vornax_hosted_units)
target_include_directories(vornax_core PUBLIC ${hosted_units_out})
