// The life counter's one writer: the shared count of lives in the pending
// level state, kept to 0..100.
#include "src/actors/enemy/enemy_base.h"
#include "src/framework/scene.h"

s32 AddLives(s32 n) {
    u8& lives = pending_level().lives;
    const s32 sum = s32(lives) + n;
    const s32 kept = sum < 0 ? 0 : sum > 100 ? 100 : sum;
    lives = u8(kept);
    return sum < 0 ? sum : kept;
}
