// The per-character factors that make the four characters differ: walking
// and running, jumping, swimming and sinking, and the stick's tilt. Every
// product is a rounded Fix12 product (64-bit intermediate, + 2048, >> 12).
#include "src/player/player.h"
#include "src/player/player_data.h"
#include "src/player/player_services.h"

namespace {

constexpr fx32 kBuoyancy = 6144;                 // 1.5
constexpr s64 kBuoyancyBand = 580 * 4096;        // while above the surface minus 580.0
constexpr u32 kDinnetShare = 90, kShareOf = 100; // Dinnet's scaled-down share

u32 column(const Player* p) { return Player::CharacterColumn(p->CurrentCharacter()); }

}  // namespace

fx32 Player::ScaleByCharacter(fx32 value) const {
    return player_fx_mul(value, player_row(data_table<const u16>("player.char_factors"), column(this)));
}

void Player::SetVertSpeedByCharacter(fx32 speed) {
    velocity.y = player_fx_mul(speed, player_row(data_table<const u16>("player.jump_factors"), column(this)));
}

fx32 Player::ScaleBySwimFactor(fx32 value) const {
    return player_fx_mul(value, player_row(data_table<const u16>("player.swim_factors"), column(this)));
}

fx32 Player::GetBuoyancySpeed() const {
    // No water (the missing height) buoys nothing.
    if (mWaterY != kNoHeight && s64(mWaterY) - kBuoyancyBand < s64(position.y)) return kBuoyancy;
    return -player_fx_mul(player_row(data_table<const s32>("player.sink_rates"), column(this)), 2 * 4096);
}

fx32 Player::ScaleByStick(fx32 value, fx32 minimum) {
    const ControllerRecord* pad = player_controller_record();
    const fx32 scaled = player_fx_mul(value, pad ? pad->stickMagnitude : 0);
    return scaled < minimum ? minimum : scaled;
}

fx32 Player::ScaleDownForCharacter(fx32 value) const {
    if (mGiantForm) return value;
    switch (column(this)) {
    case kDinnet: return fx32(s64(value) * kDinnetShare / kShareOf);
    case kGarro: return value >> 2;
    default: return value;
    }
}
