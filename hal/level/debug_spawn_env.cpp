// The debug spawn switch, alone in its unit so that a test of the start-up
// steps can stand in for it: "VORNAX_SPAWN_ACTOR" is a list of items
// "id[:param][@area]" separated by commas, each spawned at the player.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "hal/level/level_diagnostics.h"
#include "platform/env.h"

namespace {

constexpr u32 kDefaultParamActor = 331;  // ONE_UP_LOGO
constexpr u32 kDefaultParam = 8;

// A number in C notation (decimal, 0x hexadecimal, 0 octal); false when no
// digit was read.
bool read_number(const char*& at, long* out) {
    char* end = nullptr;
    long value = std::strtol(at, &end, 0);
    if (end == at) return false;
    at = end;
    *out = value;
    return true;
}

}  // namespace

void debug_spawn_from_env() {
    const char* list = env_get("VORNAX_SPAWN_ACTOR");
    if (!list) return;
    const char* at = list;
    while (*at) {
        while (*at == ',' || std::isspace(static_cast<unsigned char>(*at))) ++at;
        if (!*at) break;
        const char* item = at;
        long id = 0;
        if (!read_number(at, &id) || id < 0) {
            std::fprintf(stderr, "  [dbgspawn] VORNAX_SPAWN_ACTOR: cannot read an id at \"%s\"\n", item);
            return;
        }
        long param = 0, area = 0;
        bool has_param = false, has_area = false;
        if (*at == ':') {
            ++at;
            has_param = read_number(at, &param);
        }
        if (*at == '@') {
            ++at;
            has_area = read_number(at, &area);
        }
        if (!has_param && u32(id) == kDefaultParamActor) {
            param = kDefaultParam;
            std::fprintf(stderr,
                         "  [dbgspawn] actor %u: no :param given, using the ROM's own %u (param 0 is outside this class's domain; spell :0 to force it)\n",
                         u32(id), kDefaultParam);
        }
        debug_spawn_at_player_area(u32(id), u32(param), s32(area), has_area);
        while (*at && *at != ',') ++at;
    }
}

