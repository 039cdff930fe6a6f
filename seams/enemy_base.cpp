// Stand-ins for what the enemy and cap-enemy bases use of services not built
// yet: the build's death-state tables (none, so the death-state check seats
// nothing and the host's own tables run),
// no heal and no reward link, no giant-character test (0, collision never live),
// no cartridge tables (no player speeds, rewards, coin ids or cap files: the
// bases refuse with their one line), no power star fields, the tracked-star
// words and the random word as host statics, and an extra flag byte of 0.

#include "seams/weak.h"
#include "src/actors/enemy/enemy_services.h"

WEAK const EnemyDeathStateSources* enemy_death_state_sources() { return nullptr; }
WEAK void reward_actor_link_player(dActor_c*, Player*) {}
WEAK s32 dBgActor_c_GiantHitTest(dBgActor_c*, void*, void*, void*, void*) { return 0; }
WEAK bool dBgActor_c_CollisionLive(const dBgActor_c*) { return false; }
WEAK GameHalfTable enemy_player_speed_table() { return {nullptr, 0}; }
WEAK GameHalfTable reward_value_table() { return {nullptr, 0}; }
WEAK GameHalfTable reward_actor_table() { return {nullptr, 0}; }
WEAK GameHalfTable coin_burst_actor_table() { return {nullptr, 0}; }
WEAK CapFileTable cap_model_files() { return {nullptr, 0}; }
WEAK TrackedStarWords tracked_star_words() {
    static u16 timer = 0;
    static u8 paired = 0;
    return {&timer, &paired, 0, 0};
}
WEAK u32& game_random_word() {
    static u32 word = 0;
    return word;
}
WEAK u8 actor_extra_flags(const dActor_c*) { return 0; }
// The cap in the world: no kill height (nothing falls out), no powers given, a pick-up pose that reports nothing yet
// and no animation files.
WEAK fx32 level_kill_height() { return -0x7FFFFFFF - 1; }
WEAK void Player_GivePowerA(Player*, u16) {}
WEAK void Player_GivePowerB(Player*, u16) {}
WEAK s32 Player_PickupReport(Player*) { return 0; }
WEAK CapFileTable cap_animation_files(s32) { return {nullptr, 0}; }
// The shared enemy routines: no shared files, no player attacks, no cannon word.
WEAK CapFileTable common_enemy_files() { return {nullptr, 0}; }
WEAK bool Player_IsAttacking(const Player*) { return false; }
WEAK u32* save_cannon_word() { return nullptr; }
// The Player's record keeps no action parameter byte yet.
WEAK u8* player_action_param_byte(Player*) { return nullptr; }
// The message box's open words as host statics.
WEAK MessageBoxOpenWords message_box_open_words() {
    static u16 timer = 0;
    static u8 open[2] = {};
    return {&timer, {&open[0], &open[1]}};
}
