// The ticking of a running switch (the star switch, the exclamation switch
// and the blue coin switch): a looping interface sound (kind 2) kept going on
// the switch's own handle, and the handle dropped for the frame the last
// ticks begin.
#include "hal/sdat/sound.h"
#include "src/actors/common/block_services.h"
#include "src/actors/common/blue_coin_switch.h"
#include "src/actors/common/exclamation_switch.h"

namespace {

constexpr u32 kInterfaceKind = 2;

u32* tick_handle(dActor_c* sw) {
    if (!sw) return nullptr;
    switch (sw->profileId) {
        case kProfileBlueCoinSwitch: return &static_cast<daObjBC_Switch_c*>(static_cast<dBgActor_c*>(sw))->tickSound;
        case kProfileExclamationSwitch:
        case kProfileStarSwitch: return &static_cast<ExclamationSwitch*>(static_cast<dBgActor_c*>(sw))->tickSound;
        default: return nullptr;
    }
}

}  // namespace

void switch_tick_sound(dActor_c* sw, u32 id) {
    if (u32* handle = tick_handle(sw)) *handle = Sound::PlayLooping(*handle, kInterfaceKind, id, 0);
}

void switch_tick_sound_drop(dActor_c* sw) {
    if (u32* handle = tick_handle(sw)) *handle = 0;
}
