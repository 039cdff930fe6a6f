// The players' health words.
#include "src/player/player.h"
#include "src/player/player_services.h"

s32 Player_AddHealth(int player_no, s32 amount) {
    s16* health = game_player_health(player_no);
    if (!health) return 0;
    const s32 sum = *health + amount;
    if (sum < 0) {
        *health = 0;
        return 0;
    }
    *health = static_cast<s16>(sum > kPlayerFullHealth ? kPlayerFullHealth : sum);
    return sum;
}
