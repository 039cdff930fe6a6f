# The registry of the game-data keys: hosting/romdata/data_keys.tsv names every
# key under which game code reads a cartridge table, record or word that has no
# symbol of its own name to be read by (one row each: key, C++ type, least
# bytes, the symbol when the game's data names it itself, what it is). It is
# turned at configure time into generated/data_keys.h, the sorted table that
# `data_binding` checks every key against while the code compiles; the table
# generator (vornax_tablegen) holds each build-tables folder's data_bindings.tsv
# to the same rows.

set(data_keys_table ${CMAKE_SOURCE_DIR}/hosting/romdata/data_keys.tsv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${data_keys_table})
file(STRINGS ${data_keys_table} data_key_lines ENCODING UTF-8)
set(data_key_rows)
set(data_key_names)
foreach(line IN LISTS data_key_lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([a-z0-9_.]+)\t([^\t]+)\t([1-9][0-9]*)\t([A-Za-z_][A-Za-z0-9_]*|-)\t([^\t]+)$")
    message(FATAL_ERROR "hosting/romdata/data_keys.tsv: not a row of key, type, least bytes, symbol or -, what it is: '${line}'")
  endif()
  set(key ${CMAKE_MATCH_1})
  set(least ${CMAKE_MATCH_3})
  set(symbol ${CMAKE_MATCH_4})
  if(key IN_LIST data_key_names)
    message(FATAL_ERROR "hosting/romdata/data_keys.tsv: key ${key} is listed twice")
  endif()
  list(APPEND data_key_names ${key})
  if(symbol STREQUAL "-")
    set(symbol_text "nullptr")
  else()
    set(symbol_text "\"${symbol}\"")
  endif()
  list(APPEND data_key_rows "${key}    {\"${key}\", ${least}u, ${symbol_text}},")
endforeach()
list(SORT data_key_rows)
set(data_key_body "")
foreach(row IN LISTS data_key_rows)
  string(FIND "${row}" " " space)
  string(SUBSTRING "${row}" ${space} -1 row)
  string(APPEND data_key_body "${row}\n")
endforeach()
list(LENGTH data_key_rows data_key_count)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/data_keys.h CONTENT [[
// Generated from hosting/romdata/data_keys.tsv by cmake/DataKeys.cmake. Do not edit.
#pragma once

#include "hosting/romdata/data_key_def.h"

inline constexpr DataKeyDef kDataKeys[] = {
${data_key_body}};
inline constexpr u32 kDataKeyCount = ${data_key_count};
]])
