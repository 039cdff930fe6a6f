# vornax_glob_sources(OUT dir...): every .cpp/.c/.S below the given folders.
# Sources are globbed so that a new unit needs no edit here.
function(vornax_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_SOURCE_DIR}/${dir}/*.c
      ${CMAKE_SOURCE_DIR}/${dir}/*.S)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
