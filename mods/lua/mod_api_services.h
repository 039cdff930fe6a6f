// What the mod host needs of the mod API: the `vornax` table each mod state
// gets, and the two built-in mods' scripts that the host writes when missing.
#pragma once

#include <string>

struct lua_State;
struct ModEntry;

// Builds the global table `vornax` of a mod state (last step of its opening;
// runs protected, may raise).
void mod_publish_api(lua_State* L, ModEntry* entry);
// The script "main.lua" of a built-in mod folder ("zumel-movement",
// "speed-coordinates"); empty when this build has none to write.
std::string mod_builtin_script(const char* folder);
