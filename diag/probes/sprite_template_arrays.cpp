// The game's named arrays of sprite-template pointers, as the game's data
// holds them: a name of the OAM class is looked up by its symbol, any other
// name as it stands.
#include <cstring>
#include <string>

#include "diag/probes/probe_services.h"
#include "hosting/romdata/game_data.h"

namespace {

// "OAM::NAME" is the data's "_ZN3OAM<length>NAMEE".
std::string symbol_of(const char* name) {
    constexpr const char kClass[] = "OAM::";
    if (std::strncmp(name, kClass, sizeof kClass - 1) != 0) return name;
    const std::string member = name + (sizeof kClass - 1);
    return "_ZN3OAM" + std::to_string(member.size()) + member + "E";
}

}  // namespace

const u32* sprite_template_array(const char* name, u32* words) {
    *words = 0;
    if (!name) return nullptr;
    const GameDataObject* o = game_data_object(symbol_of(name).c_str());
    if (!o || !o->home || o->size < 4) return nullptr;
    *words = o->size / 4;
    return reinterpret_cast<const u32*>(o->home);
}
