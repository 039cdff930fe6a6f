// The wall-jump self-test's dump of the per-character rows the Player's jumps
// read: for each of the four characters its column, the character, jump and
// swimming factors, the sinking speed and the airborne body ({function,
// adjustment}) of its jumps and wall kicks, the chosen character marked. A row
// the game's data does not hold prints as 0.
#include <cstdio>

#include "src/player/player.h"
#include "src/player/player_data.h"
#include "src/player/player_model_probes.h"

namespace {
constexpr const char* kNames[4] = {"Pello", "Garro", "Brusk", "Dinnet"};
}  // namespace

void player_character_rows_dump(void* player, int character) {
    const int chosen = character & 3;
    const auto char_factors = data_table<const u16>("player.char_factors");
    const auto jump_factors = data_table<const u16>("player.jump_factors");
    const auto swim_factors = data_table<const u16>("player.swim_factors");
    const auto sink_rates = data_table<const s32>("player.sink_rates");
    const auto rising = data_table<const StateMemberFn>("player.rising_bodies");
    std::fprintf(stderr, "[walljump] per-character rows, player %p, character %d (%s)\n", player, chosen,
                 kNames[chosen]);
    for (int c = 0; c < 4; ++c) {
        const u32 column = Player::CharacterColumn(u32(c));
        const StateMemberFn body = player_row(rising, column);
        std::fprintf(stderr,
                     "[walljump]   %d %-6s column %u char %5u jump %5u swim %5u sink %7d body %08x/%08x%s\n", c,
                     kNames[c], unsigned(column), unsigned(player_row(char_factors, column)),
                     unsigned(player_row(jump_factors, column)), unsigned(player_row(swim_factors, column)),
                     int(player_row(sink_rates, column)), unsigned(body.function), unsigned(body.adjustment),
                     c == chosen ? "  <- this run" : "");
    }
}
