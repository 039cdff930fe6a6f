#include "tests/src/actors/enemy/grounds_world.h"
#include "tests/support/actor_world.h"

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/castle/bird.h"
#include "src/actors/castle/butterfly.h"
#include "src/actors/castle/castle_scenery.h"
#include "src/actors/castle/grounds_services.h"
#include "src/actors/castle/moat_water.h"
#include "src/actors/common/level_exit.h"
#include "src/actors/castle/fish.h"
#include "src/actors/enemy/unchained_gnarl.h"
#include "src/collision/bgw.h"
#include "src/fader/fader.h"
#include "src/files/shared_file.h"
#include "src/framework/bg_actor.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/framework/framework.h"
#include "src/framework/scene.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/stage/stage_words.h"
#include "tests/support/game_data_fixture.h"

namespace grounds_world {
namespace {

alignas(16) u8 g_player_block[sizeof(Player)];

// The castle grounds' files the classes name by number: the grounds' own
// handles, which the world's cartridge handle table points at its files.
constexpr u16 kCastleFiles[] = {kCastleFlagModelFile, kCastleFlagAnimFile, kBirdModelFile,        kBirdAnimFile,
                                kButterflyModelFile,  kButterflyAnimFile,  kMetalNetModelFile,    kMetalNetKclFile,
                                kCastleWaterModelFile, kCastleWaterKclFile};
// The game data's file references: the fish's three models, three
// animations and approach animation; the butterfly's bomb model and two
// shared files; the ball's body and link models, two animations and shadow
// file. Bound under their keys, with the ambient sounds (slot n's id is
// 500 + n), while the world stands.
SharedFilePtr g_fish[7], g_butterfly[3], g_gnarl[5];
const u32 g_ambient_ids[16] = {500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 514, 515};
TestGameData& files_data() {
    static TestGameData data;
    return data;
}
TestGameData& ambient_data() {
    static TestGameData data;
    return data;
}
void bind_files() {
    files_data()
        .bind("grounds.fish.models", &g_fish[0], 3 * sizeof(SharedFilePtr))
        .bind("grounds.fish.anims", &g_fish[3], 3 * sizeof(SharedFilePtr))
        .bind("grounds.fish.approach_anim", &g_fish[6], sizeof(SharedFilePtr))
        .bind("grounds.butterfly.bomb_model", &g_butterfly[0], sizeof(SharedFilePtr))
        .bind("grounds.butterfly.shared_file_1", &g_butterfly[1], sizeof(SharedFilePtr))
        .bind("grounds.butterfly.shared_file_2", &g_butterfly[2], sizeof(SharedFilePtr))
        .bind("unchained_gnarl.body_model", &g_gnarl[0], sizeof(SharedFilePtr))
        .bind("unchained_gnarl.link_model", &g_gnarl[1], sizeof(SharedFilePtr))
        .bind("unchained_gnarl.bite_anim", &g_gnarl[2], sizeof(SharedFilePtr))
        .bind("unchained_gnarl.second_anim", &g_gnarl[3], sizeof(SharedFilePtr))
        .bind("unchained_gnarl.shadow_file", &g_gnarl[4], sizeof(SharedFilePtr));
}

u16 id_of(const char* path) { return path ? enemy_world::cart_file_id(path) : u16(0xFFFF); }

void reset_handles() {
    const u16 model = id_of("obj/other.bmd"), anim = id_of("obj/anim.bca");
    // Fish: three models, three animations, the approach animation.
    for (int i = 0; i < 7; ++i) g_fish[i] = {i < 3 ? model : anim, 0, 0, nullptr};
    for (SharedFilePtr& f : g_butterfly) f = {model, 0, 0, nullptr};
    // The ball: body and link models, two animations, the shadow file.
    for (int i = 0; i < 5; ++i) g_gnarl[i] = {i == 2 || i == 3 ? anim : model, 0, 0, nullptr};
    bind_files();
    // The two shared block models (the biting ball takes them) from the
    // synthetic cartridge too.
    for (int i = 0; i < 2; ++i) *shared_block_model_handle(i) = {model, 0, 0, nullptr};
}


}  // namespace

Player* grounds_player() { return reinterpret_cast<Player*>(g_player_block); }

void set_path(const std::vector<Vec3>& points) {
    enemy_world::Paths& paths = enemy_world::level_paths();
    paths.clear();
    std::vector<std::array<s16, 3>> nodes;
    for (const Vec3& p : points) nodes.push_back({s16(p.x), s16(p.y), s16(p.z)});
    const u16 first = paths.add_nodes(nodes);
    paths.records[0] = {first, u8(points.size()), 0, 0, 0};
    paths.records[1] = {u16(first + points.size()), 0, 0, 0, 0};
    paths.count = 2;
    paths.publish();
}

void ambient_table(bool on) {
    if (on)
        ambient_data().bind("grounds.ambient_sounds", g_ambient_ids);
    else
        ambient_data().clear();
}

void World::SetUp() {
    enemy_world::World::SetUp();
    collision_world_reset_for_tests();
    actor_run_all() = 1;
    reset_handles();
    set_path({});
    ambient_table(true);
    game_sequence_word() = 0;
    level_exit_save_byte() = 0;
    level_exit_kind_byte() = 0;
    // The stage's wipes, which the exits start.
    for (int i = 0; i < kStageWipes; ++i) HalFaderWipe_Construct(stage_wipe(i));
    sound_setter_word() = 0;
    stage_words().waterHeight = s32(0x80000000u);
    stage_words().localPlayer = 0;
    std::memset(data_0209caa0(), 0, 64);
    enemy_world::list_player(grounds_player(), 0x7100);
    enemy_world::player_seat(0) = grounds_player();
    game_player_count_set(1);
    put_player(0, 0, 5000);
}

void World::TearDown() {
    using actor_world::release_all;
    for (u16 id : kCastleFiles) release_all(castle_file_handle(id));
    for (SharedFilePtr& f : g_fish) release_all(&f);
    for (SharedFilePtr& f : g_butterfly) release_all(&f);
    for (SharedFilePtr& f : g_gnarl) release_all(&f);
    for (int i = 0; i < 2; ++i) release_all(shared_block_model_handle(i));
    files_data().clear();
    ambient_data().clear();
    collision_world_reset_for_tests();
    actor_run_all() = 0;
    pending_level() = {};
    pending_level().pendingLevel = -1;
    game_level_words().versus_mode = 0;
    game_player_count_set(0);
    std::memset(data_0209caa0(), 0, 64);
    enemy_world::World::TearDown();
}

dActor_c* World::spawn(u16 id, u32 param, Vec3 at, const u16* rotation) {
    static Vec3 position;
    static u16 turn[3];
    position = at;
    if (rotation) std::memcpy(turn, rotation, sizeof turn);
    auto* a = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, rotation ? turn : nullptr, 0, 0xFFFF));
    if (!a) return nullptr;
    const u32 serial = a->serialId;
    ProcessManager::StepFrame();
    dActor_c* made = dActor_c::FindWithUniqueId(serial);
    // A refused InitResources leaves the actor on its way out.
    return made && !made->shouldBeKilled && made->state != kProcessDying ? made : nullptr;
}

void World::frames(int n) {
    for (int i = 0; i < n; ++i) ProcessManager::StepFrame();
}

std::vector<dActor_c*> World::actors(u16 id) {
    std::vector<dActor_c*> found;
    for (dActor_c* a = dActor_c::FindWithActorId(id, nullptr); a; a = dActor_c::FindWithActorId(id, a))
        if (!a->shouldBeKilled && a->state != kProcessDying) found.push_back(a);
    return found;
}

void World::put_player(fx32 x, fx32 y, fx32 z) { grounds_player()->position = {x * kWhole, y * kWhole, z * kWhole}; }

}  // namespace grounds_world
