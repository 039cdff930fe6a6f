// The Lua 5.4 library's C interface. Debian keeps its headers in a folder of
// their own below the system include folder.
#pragma once

#if __has_include(<lua5.4/lua.hpp>)
#include <lua5.4/lua.hpp>
#else
#include <lua.hpp>
#endif
