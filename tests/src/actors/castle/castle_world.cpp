#include "tests/src/actors/castle/castle_world.h"

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/seats/common_actor_seats.h"
#include "hosting/seats/seat_services.h"
#include "qvo/backup/backup_services.h"
#include "src/actors/castle/basement.h"
#include "src/actors/castle/cirrop_bro.h"
#include "src/actors/castle/clock.h"
#include "src/actors/castle/cupboard.h"
#include "src/actors/castle/door.h"
#include "src/actors/castle/painting.h"
#include "hosting/seats/course_cast_seats.h"
#include "src/actors/castle/princess.h"
#include "src/actors/castle/sporr.h"
#include "src/actors/castle/wall_sign.h"
#include "src/actors/common/power_star.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/actors/castle/star_door.h"
#include "src/actors/castle/trapdoor.h"
#include "src/actors/castle/tunno_mole.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/camera/camera.h"
#include "src/collision/bgw.h"
#include "src/framework/actor_services.h"
#include "src/framework/factories.h"
#include "src/framework/framework.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_words.h"
#include "tests/support/actor_world.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/player_states.h"
#include "tests/support/synthetic_model.h"

namespace castle_world {

namespace {

constexpr u32 kHeapBytes = 1 << 21;

alignas(16) u8 g_player_block[sizeof(Player)];
SharedFilePtr g_files[3];
SharedFilePtr g_extra_file;
TextBoxBytes g_text_box{};
u32 g_second_key = 0;

ActorSeat& plain_seat() {
    static ActorSeat seat{};
    return seat;
}
void seat_plain() { dactor_seat_defaults(plain_seat()); }

template <u16 Id> fBase_c* counted() {
    fBase_c* p = FrameworkFactory<EnemyRecord744, &plain_seat>();
    if (p) made().push_back({Id, 0});
    return p;
}

SpawnInfo g_info[24];
SpawnInfo g_scene_info{nullptr, 1, 0, 0, 0, 0, 0, 0};

const ActorClassRow* rows() {
    static ActorClassRow table[] = {
        {1, "CASTLE_SCENE", &g_scene_info, &actor_world::make_scene, nullptr},
        {282, "KEY", &g_info[0], &counted<282>, &seat_plain},
        {kProfileDoor, "DOOR", &g_info[1], &Door_Create, &seat_Door},
        {kProfileStarDoor, "STAR_DOOR", &g_info[2], &daStarGate_c_Create, &seat_daStarGate_c},
        {kProfileSwitchPillar, "SWITCH_PILLAR", &g_info[3], &daObjC0_Switch_c_Create, &seat_daObjC0_Switch_c},
        {kProfileBasementWater, "BASEMENT_WATER", &g_info[4], &BasementWater_Create, &seat_BasementWater},
        {kProfileCirropBro, "CIRROP_BRO", &g_info[5], &CirropBro_Create, &seat_CirropBro},
        {359, "SOUND_OBJECT", &g_info[6], &counted<359>, nullptr},
        {kProfileRabbitKey, "RABBIT_KEY", &g_info[7], &RabbitKey_Create, &seat_RabbitKey},
        {kProfileRabbit, "RABBIT", &g_info[8], &daHopsel_c_Create, &seat_daHopsel_c},
        {kProfileSporr, "SPORR", &g_info[9], &Sporr_Create, &seat_Sporr},
        {kProfilePrincess, "PRINCESS_AMAREL", &g_info[10], &PrincessAmarel_Create, &seat_PrincessAmarel},
        {kProfileWallSign, "WALL_SIGN", &g_info[11], &WallSign_Create, &seat_WallSign},
        {kProfileStar, "POWER_STAR", &g_info[12], &counted<kProfileStar>, &seat_plain},
        {269, "CAP", &g_info[13], &counted<269>, &seat_plain},
        {kProfileTrapdoor, "TRAP", &g_info[14], &daObjC1_Trap_c_Create, &seat_daObjC1_Trap_c},
        {kProfilePainting, "PAINTING", &g_info[15], &Painting_Create, &seat_Painting},
        {kProfileTunnoMole, "TUNNO_MOLE", &g_info[16], &TunnoMole_Create, &seat_TunnoMole},
        {kProfileTunnoMoleRock, "TUNNO_MOLE_ROCK", &g_info[17], &TunnoMoleRock_Create, &seat_TunnoMoleRock},
        {kProfileOneUp, "ONE_UP_MUSHROOM", &g_info[18], &counted<kProfileOneUp>, &seat_plain},
        {kProfileClockShort, "CLOCK_HAND_SHORT", &g_info[19], &daObjClock_c_Create, &seat_daObjClock_c},
        {kProfileClockLong, "CLOCK_HAND_LONG", &g_info[20], &daObjClock_c_Create, nullptr},
        {kProfilePendulum, "CLOCK_PENDULUM", &g_info[21], &daObjClockHuriko_c_Create, &seat_daObjClockHuriko_c},
        {kProfileCupboard, "REC_ROOM_CUPBOARD", &g_info[22], &RecRoomCupboard_Create, &seat_RecRoomCupboard},
        {0, "", nullptr, nullptr, nullptr},
    };
    for (int i = 0; i < 23; ++i) {
        g_info[i].factory = nullptr;
        g_info[i].behaviorPriority = table[i + 1].id;
    }
    return table;
}

FixtureCart& cart() {
    static FixtureCart* c = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')},
                                              {"obj/castle.bmd", synthetic_model::bmd()},
                                              {"obj/extra.bmd", synthetic_model::bmd()},
                                              {"obj/door.bca", synthetic_model::bca(kDoorFrames, 0, 0, 0)},
                                              {"obj/castle.kcl", kcl_fixture::build(kcl_fixture::test_scene())}});
    return *c;
}

}  // namespace

std::vector<Made>& made() {
    static std::vector<Made> list;
    return list;
}
int made_count(u16 id) {
    int n = 0;
    for (const Made& m : made()) n += m.id == id;
    return n;
}

Player* player() { return reinterpret_cast<Player*>(g_player_block); }
void player_state(Player* p, int state) {
    p->mCurrentState = player_state_object_by_index(u32(state));
}
u32& save_word(int n) { return data_0209caa0()[n & 3]; }
u32& second_key_word() { return g_second_key; }
TextBoxBytes& text_box() { return g_text_box; }
SharedFilePtr* model_file() { return &g_files[0]; }
SharedFilePtr* anim_file() { return &g_files[1]; }
SharedFilePtr* mesh_file() { return &g_files[2]; }
std::vector<DoorKindRow>& door_rows() {
    static std::vector<DoorKindRow> rows;
    return rows;
}

void frames(int n) {
    on_low_stack([n] {
        for (int i = 0; i < n; ++i) {
            ProcessManager::StepFrame();
            collider_list_head() = nullptr;
            // The world's music arrives at its fade targets within the frame.
            MusicState& m = sound_entry_state().music_;
            m.musicVolume = s32{m.musicVolumeTarget} << 12;
            m.eventVolume = s32{m.eventVolumeTarget} << 12;
            if (m.eventVolumeTarget == 0) m.eventMusicId = -1;
        }
    });
}

dActor_c* spawn(u16 id, u32 param, Vec3 at, const u16* rotation) {
    static Vec3 position;
    static u16 angles[3];
    position = at;
    if (rotation) std::memcpy(angles, rotation, sizeof angles);
    else std::memset(angles, 0, sizeof angles);
    dActor_c* made_actor = nullptr;
    on_low_stack([&] {
        made_actor = static_cast<dActor_c*>(Actor::Spawn(id, param, &position, angles, 0, 0xFFFF));
    });
    if (!made_actor) return nullptr;
    const u32 serial = made_actor->serialId;
    frames(2);
    dActor_c* live = dActor_c::FindWithUniqueId(serial);
    return live && !live->shouldBeKilled && live->state != kProcessDying ? live : nullptr;
}

Camera* camera() {
    if (!level_object_state().camera) level_object_state().camera = Camera::Create();
    return static_cast<Camera*>(level_object_state().camera);
}

void registration_pass() {
    testing::internal::CaptureStdout();
    actor_registry_install_rows(rows());
    testing::internal::GetCapturedStdout();
}

void World::SetUp() {
    FixtureCart& c = cart();
    ASSERT_NE(actor_world::reset(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
    collision_world_reset_for_tests();  // no mesh of an earlier test
    stage_words_reset_for_tests();
    made().clear();
    level_object_state().camera = nullptr;
    game_level_words().versus_mode = 0;
    game_level_words().pending_level = -1;
    game_level_words().current_level = 0;
    // The music idle, as the doors' talks wait for it: no duck, the music at
    // its full volume, no event music.
    {
        MusicState& m = sound_entry_state().music_;
        m.duckTimer = 0;
        m.musicVolume = 127 << 12;
        m.eventVolume = 0;
    }
    sound_entry_state().music_ = {};
    sound_entry_state().music_.eventMusicId = -1;
    sound_entry_state().music_.musicVolumeTarget = 127;
    sound_entry_state().music_.musicVolume = 127 << 12;
    g_text_box = {};
    g_second_key = 0;
    level_patches() = 0;
    menu_modes().clear();
    std::memset(data_0209caa0(), 0, kSaveRecordBytes);
    g_files[0] = {u16(c.id_of("obj/castle.bmd")), 0, 0, nullptr};
    g_files[1] = {u16(c.id_of("obj/door.bca")), 0, 0, nullptr};
    g_files[2] = {u16(c.id_of("obj/castle.kcl")), 0, 0, nullptr};
    g_extra_file = {u16(c.id_of("obj/extra.bmd")), 0, 0, nullptr};

    // The player: listed, the closest player, seat 0, standing still.
    Player* p = player();
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = 191;
    p->serialId = 0x7400;
    p->actorNode.owner = p;
    ActorListNode* node = &p->actorNode;
    actor_list_head() = actor_list_tail() = node;
    closest_player_cache().closest = p;
    player_state(p, ST_WAIT);
    game_player_count_set(1);
    actor_run_all() = 1;  // the world shows no area: the actors run anyway

    registration_pass();
    scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
    ASSERT_NE(scene, nullptr);
}

void World::TearDown() {
    actor_world::mark_all_for_destruction(player());
    frames(1);
    for (SharedFilePtr* h : {&g_files[0], &g_files[1], &g_files[2], &g_extra_file})
        actor_world::release_all(h);
    level_object_state().camera = nullptr;
    actor_list_head() = actor_list_tail() = nullptr;
    closest_player_cache() = {};
    collider_list_head() = nullptr;
    collision_world_reset_for_tests();
    actor_run_all() = 0;
    game_heap::uninstall();
}

SharedFilePtr* extra_file() { return &g_extra_file; }

std::vector<u32>& menu_modes() {
    static std::vector<u32> modes;
    return modes;
}

int& level_patches() {
    static int n = 0;
    return n;
}

void give_stars(int n) {
    auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
    for (int c = 0; c < kCourseCount; ++c) {
        const int here = n > 8 ? 8 : n;
        record->stars[c] = u8((1u << here) - 1);
        n -= here;
    }
}

}  // namespace castle_world

// ---- The game's tables, files and the services the world answers ----

void* game_player_actor(int slot) { return slot == 0 ? castle_world::player() : nullptr; }
u32* game_second_key_word() { return &castle_world::second_key_word(); }
TextBoxBytes* text_box_bytes() { return &castle_world::text_box(); }
DoorKindTable door_kind_table() {
    auto& rows = castle_world::door_rows();
    return {rows.data(), u32(rows.size())};
}
const DoorFiles* door_files() {
    static DoorFiles files;
    files.animation = castle_world::anim_file();
    files.starSign = castle_world::model_file();
    files.commonLock = castle_world::model_file();
    files.starDoor = castle_world::model_file();
    return &files;
}
Vec3* star_door_leaf_vector() {
    static Vec3 v;
    return &v;
}
const BgActorFiles* switch_pillar_files() {
    static BgActorFiles files;
    files = {castle_world::model_file(), castle_world::mesh_file(), nullptr};
    return &files;
}
const BgActorFiles* basement_water_files() {
    static BgActorFiles files;
    files = {castle_world::extra_file(), castle_world::mesh_file(), nullptr};
    return &files;
}
const CirropBroFiles* cirrop_bro_files() {
    static CirropBroFiles files;
    files = {castle_world::model_file(), castle_world::anim_file(), nullptr};
    return &files;
}
const RabbitFiles* rabbit_files() {
    static RabbitFiles files;
    SharedFilePtr* m = castle_world::model_file();
    SharedFilePtr* a = castle_world::anim_file();
    files = {m, a, a, a, a, a, castle_world::extra_file()};
    return &files;
}
void minigame_menu_mode_set(u32 mode) { castle_world::menu_modes().push_back(mode); }
// One level path: four nodes around the origin, 300.0 apart.
const PathRecord* level_path_record(u32 index) {
    static const PathRecord path{0, 4, 0, 0, 0x80};
    return index == 0 ? &path : nullptr;
}
PathNodes level_path_nodes() {
    static const s16 nodes[] = {-300, 0, -300, 300, 0, -300, 300, 0, 300, -300, 0, 300};
    return {nodes, 4};
}
void cshim_PerLevelPatch() { ++castle_world::level_patches(); }
// The star doors of 12, 30, 50 and 80 stars.
StarDoorKindTable star_door_kind_table() {
    static const StarDoorKindRow rows[] = {{12, 5, 28, 37}, {30, 6, 29, 38}, {50, 7, 30, 39}, {80, 8, 31, 36}};
    return {rows, 4};
}
// The talkers: the world's model and animation for every file, three star
// thresholds, no head node.
const SporrFiles* sporr_files() {
    static SporrFiles files;
    files = {castle_world::model_file(), castle_world::anim_file(), castle_world::anim_file()};
    return &files;
}
const u8* sporr_star_thresholds() {
    static const u8 thresholds[3] = {3, 10, 20};
    return thresholds;
}
const PrincessFiles* princess_files() {
    static PrincessFiles files;
    files.model = castle_world::model_file();
    for (auto& a : files.anims) a = castle_world::anim_file();
    return &files;
}
SharedFilePtr* wall_sign_model_file() { return castle_world::model_file(); }
const BgActorFiles* trapdoor_files() {
    static BgActorFiles files;
    files = {castle_world::model_file(), castle_world::mesh_file(), nullptr};
    return &files;
}
// The mole's files: the world's model and animation.
const TunnoMoleFiles* tunno_mole_files() {
    static TunnoMoleFiles files;
    SharedFilePtr* a = castle_world::anim_file();
    files = {castle_world::model_file(), a, a, a, a, castle_world::model_file()};
    return &files;
}
// The clock's models and the hands' rates (long 0x40, short 0x10).
const ClockFiles* clock_files() {
    static ClockFiles files;
    SharedFilePtr* m = castle_world::model_file();
    files = {m, m, m};
    return &files;
}
const s16* clock_turn_rates() {
    static const s16 rates[2] = {0x40, 0x10};
    return rates;
}
