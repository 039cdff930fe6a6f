#include "tests/src/actors/enemy/enemy_world.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/level_common_seats.h"
#include "src/actors/castle/bird.h"
#include "src/actors/castle/butterfly.h"
#include "src/actors/castle/castle_scenery.h"
#include "src/actors/castle/fish.h"
#include "src/actors/castle/moat_water.h"
#include "src/actors/common/blue_coin_switch.h"
#include "src/actors/common/level_exit.h"
#include "src/actors/enemy/unchained_gnarl.h"
#include "src/actors/common/cannon.h"
#include "src/actors/common/climb_and_trigger_tags.h"
#include "src/actors/common/light_beam.h"
#include "src/actors/common/sound_object.h"
#include "src/actors/common/tree.h"
#include "src/actors/common/walking_bomb.h"
#include "src/actors/common/water_bomb.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/course_files.h"
#include "src/actors/common/crate.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/fx_math.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_table.h"
#include "src/actors/common/dinnet_egg.h"
#include "src/actors/common/fireball.h"
#include "src/actors/common/small_objects.h"
#include "hosting/seats/course_cast_seats.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "tests/support/registered_class.h"
#include "src/actors/common/exclamation_switch.h"
#include "src/actors/common/flame.h"
#include "src/actors/common/healing_heart.h"
#include "src/actors/common/invisible_secret.h"
#include "src/actors/common/iron_ball.h"
#include "src/actors/common/shared_routines.h"
#include "src/actors/common/item_tags.h"
#include "src/framework/brick_block.h"
#include "src/actors/common/pello_cap.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/common/question_block.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/actors/common/power_flower.h"
#include "src/actors/common/mugen_bgm.h"
#include "src/actors/common/wing_feather.h"
#include "hosting/seats/seat_services.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "src/framework/actor_services.h"
#include "src/framework/factories.h"
#include "src/framework/framework.h"
#include "src/framework/process_create.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"
#include "tests/support/actor_world.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/kcl_builder.h"
#include "platform/fixed_memory.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "tests/support/synthetic_model.h"

namespace enemy_world {

std::vector<Made>& made() {
    static std::vector<Made> list;
    return list;
}
int made_count(u16 id) {
    int n = 0;
    for (const Made& m : made()) n += m.id == id;
    return n;
}
PlayerSeat& PlayerSeat::operator=(dActor_c* actor) {
    game_player_actor_set(slot, actor);
    return *this;
}
PlayerSeat player_seat(int i) { return {i}; }
SharedFilePtr* common_files() {
    static SharedFilePtr files[2];
    return files;
}
u32& cannon_word() { return *save_cannon_word(); }
fx32& kill_height() { return level_kill_height(); }
bool& real_coins() {
    static bool on = false;
    return on;
}
bool& real_mushrooms() {
    static bool on = false;
    return on;
}
bool& real_shells() {
    static bool on = false;
    return on;
}
bool& real_flowers() {
    static bool on = false;
    return on;
}
bool& real_feathers() {
    static bool on = false;
    return on;
}
bool& real_bombs() {
    static bool on = false;
    return on;
}
void list_player(Player* p, u32 serial) {
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = 191;
    p->serialId = serial;
    p->actorNode.owner = p;
    ActorListNode* node = &p->actorNode;
    ActorListNode*& head = actor_list_head();
    ActorListNode*& tail = actor_list_tail();
    node->prev = tail;
    if (tail) tail->next = node;
    else head = node;
    tail = node;
    closest_player_cache().closest = p;
}

namespace {

constexpr u32 kHeapBytes = 1 << 21;

ActorSeat& plain_seat() {
    static ActorSeat seat{};
    return seat;
}
void seat_plain() { dactor_seat_defaults(plain_seat()); }

template <u16 Id> fBase_c* counted() {
    fBase_c* p = FrameworkFactory<EnemyRecord744, &plain_seat>();
    if (p) made().push_back({Id, static_cast<dActor_c*>(p)});
    return p;
}

// The power star: counted, on a block of the star's own size, since what files
// a new star in the tracked-object table reads the star's fields by its id.
struct CountedStar : EnemyRecord744 {
    u8 rest[kPowerStarFactorySize - sizeof(EnemyRecord744)];
};
template <u16 Id> fBase_c* counted_star() {
    fBase_c* p = FrameworkFactory<CountedStar, &plain_seat>();
    if (p) made().push_back({Id, static_cast<dActor_c*>(p)});
    return p;
}

// The star marker: the class itself (what reads a marker's star number and
// bytes reads the marker's own fields), counted.
fBase_c* marker_counted() {
    fBase_c* p = unit_factory<StarMarker_row>()();
    if (p) made().push_back({180, static_cast<dActor_c*>(p)});
    return p;
}

// The coins: counted, or the class itself once a test asks for real coins
// (then counted too).
template <u16 Id> fBase_c* coin_or_counted() {
    if (!real_coins()) return counted<Id>();
    fBase_c* p = unit_factory<Coin_row>()();
    if (p) made().push_back({Id, static_cast<dActor_c*>(p)});
    return p;
}

// The walking bombs likewise.
template <u16 Id> fBase_c* bomb_or_counted() {
    if (!real_bombs()) return counted<Id>();
    fBase_c* p = unit_factory<daBmb_c_row>()();
    if (p) made().push_back({Id, static_cast<dActor_c*>(p)});
    return p;
}

// The mushrooms likewise.
template <u16 Id> fBase_c* mushroom_or_counted() {
    if (!real_mushrooms()) return counted<Id>();
    fBase_c* p = unit_factory<da1up_c_row>()();
    if (p) made().push_back({Id, static_cast<dActor_c*>(p)});
    return p;
}
// The shell: counted on a block of the shell's own size (a block's content
// sets the shell's idle time by its id), or the class itself.
struct CountedShell : EnemyRecord744 {
    u8 rest[kTarrakShellFactorySize - sizeof(EnemyRecord744)];
};
fBase_c* shell_or_counted() {
    fBase_c* p = real_shells() ? unit_factory<TarrakShell_row>()() : FrameworkFactory<CountedShell, &plain_seat>();
    if (p) made().push_back({kProfileTarrakShell, static_cast<dActor_c*>(p)});
    return p;
}

template <u16 Id, fBase_c* (*Create)(), bool& (*Real)() = &real_flowers> fBase_c* flower_or_counted() {
    if (!Real()) return counted<Id>();
    fBase_c* p = Create();
    if (p) made().push_back({Id, static_cast<dActor_c*>(p)});
    return p;
}

// The cap enemy class of the tests: the enemy base, the dCapEnemy_c table of
// the game's image, its two members.
struct TestCapEnemy : dCapEnemy_c {
    u8 own[64];
};
fBase_c* cap_enemy_create() {
    void* block = Memory::operator_new(sizeof(TestCapEnemy));
    if (!block) return nullptr;
    std::memset(block, 0, sizeof(TestCapEnemy));
    auto* e = ::new (block) dEnemyBase_c();
    seat_bind(e, image_dcapenemy_table());
    auto* c = static_cast<dCapEnemy_c*>(e);
    c->capModel.Model::Construct();
    c->capIcon.Construct();
    made().push_back({kCapEnemyId, e});
    return e;
}

SpawnInfo g_info[96];

// The one-up logo is the class itself, counted.
fBase_c* logo_counted() {
    fBase_c* p = unit_factory<OneUpLogo_row>()();
    if (p) made().push_back({kOneUpLogoId, static_cast<dActor_c*>(p)});
    return p;
}

// The CAP is the class itself (its hosting row's factory and seat), counted.
fBase_c* real_cap() {
    fBase_c* p = unit_factory<daObjPelloCap_c_row>()();
    if (p) made().push_back({kCapProfile, static_cast<dActor_c*>(p)});
    return p;
}
SpawnInfo g_scene_info{nullptr, 1, 0, 0, 0, 0, 0, 0};

const ActorClassRow* rows() {
    static ActorClassRow table[] = {
        {1, "ENEMY_SCENE", &g_scene_info, &actor_world::make_scene, nullptr},
        {kCoinIds[0], "TEST_COIN_A", nullptr, &counted<kCoinIds[0]>, &seat_plain},
        {kCoinIds[1], "TEST_COIN_B", nullptr, &counted<kCoinIds[1]>, nullptr},
        {kCoinIds[2], "TEST_COIN_C", nullptr, &counted<kCoinIds[2]>, nullptr},
        {kRewardIds[0], "TEST_REWARD_A", nullptr, &counted<kRewardIds[0]>, nullptr},
        {kRewardIds[1], "TEST_REWARD_B", nullptr, &counted<kRewardIds[1]>, nullptr},
        {kRewardIds[2], "TEST_REWARD_C", nullptr, &counted<kRewardIds[2]>, nullptr},
        {178, "POWER_STAR", nullptr, &counted_star<178>, nullptr},
        {kCapProfile, "CAP", nullptr, &real_cap, &unit_seat<daObjPelloCap_c_row>},
        {kCapEnemyId, "TEST_CAP_ENEMY", nullptr, &cap_enemy_create, &seat_dCapEnemy_c},
        {kOneUpLogoId, "ONE_UP_LOGO", nullptr, &logo_counted, &unit_seat<OneUpLogo_row>},
        // The item blocks, the secrets, the heart and the flames are the
        // classes themselves; what they let out is counted.
        {20, "QUESTION_BLOCK", nullptr, unit_factory<QuestionBlock_row>(), &unit_seat<QuestionBlock_row>},
        {21, "EXCLAMATION_BLOCK", nullptr, unit_factory<QuestionBlock_row>(), nullptr},
        {22, "EXCLAMATION_BLOCK_VS", nullptr, unit_factory<QuestionBlock_row>(), nullptr},
        {23, "CAP_BLOCK_PELLO", nullptr, unit_factory<QuestionBlock_row>(), nullptr},
        {24, "CAP_BLOCK_BRUSK", nullptr, unit_factory<QuestionBlock_row>(), nullptr},
        {25, "CAP_BLOCK_GARRO", nullptr, unit_factory<QuestionBlock_row>(), nullptr},
        *registered_row(kProfileHealingHeart),
        {kProfileInvisibleSecret, "INVISIBLE_SECRET", nullptr, unit_factory<daSCoin_c_row>(), &unit_seat<daSCoin_c_row>},
        {kProfileRedFlame, "RED_FLAME", nullptr, unit_factory<daObjFire_c_row>(), &unit_seat<daObjFire_c_row>},
        {kProfileBlueFlame, "BLUE_FLAME", nullptr, unit_factory<daObjFire_c_row>(), nullptr},
        {288, "COIN", nullptr, &coin_or_counted<288>, &unit_seat<Coin_row>},
        {276, "ONE_UP_MUSHROOM", nullptr, &mushroom_or_counted<276>, &unit_seat<da1up_c_row>},
        {277, "MEGA_MUSHROOM", nullptr, &mushroom_or_counted<277>, nullptr},
        {285, "TARRAK_SHELL", nullptr, &shell_or_counted, &unit_seat<TarrakShell_row>},
        {345, "WING_FEATHER", nullptr, &flower_or_counted<345, unit_factory<WingFeather_row>(), &real_feathers>, &unit_seat<WingFeather_row>},
        {306, "POWER_FLOWER", nullptr, &flower_or_counted<306, unit_factory<PowerFlower_row>()>, &unit_seat<PowerFlower_row>},
        {206, "FIZ_ZOT", nullptr, &bomb_or_counted<206>, &unit_seat<daBmb_c_row>},
        {330, "NUMBER", nullptr, &counted<330>, nullptr},
        {180, "STAR_MARKER", nullptr, &marker_counted, &unit_seat<StarMarker_row>},
        {kProfileExclamationSwitch, "EXCLAMATION_SWITCH", nullptr, unit_factory<ExclamationSwitch_row>(), &unit_seat<ExclamationSwitch_row>},
        {kProfileStarSwitch, "STAR_SWITCH", nullptr, unit_factory<ExclamationSwitch_row>(), nullptr},
        {15, "BRICK_BLOCK", nullptr, &daObjBlockL_c_Create, &unit_seat<daObjBlockL_c_row>},
        {321, "ONE_UP_MUSHROOM_BLOCK_TAG", nullptr, unit_factory<BrickBlock_row>(), &unit_seat<BrickBlock_row>},
        {324, "SILVER_STAR_BLOCK_TAG", nullptr, unit_factory<BrickBlock_row>(), nullptr},
        {kProfileCannonHatch, "CANNON_HATCH", nullptr, unit_factory<daObjCannonShutter_c_row>(), &unit_seat<daObjCannonShutter_c_row>},
        {179, "SILVER_STAR", nullptr, &counted<179>, nullptr},
        {49, "FORTRESS_TOWER", nullptr, unit_factory<WarpPipe_row>(), &unit_seat<WarpPipe_row>},
        {289, "RED_COIN", nullptr, &coin_or_counted<289>, nullptr},
        {290, "BLUE_COIN", nullptr, &coin_or_counted<290>, nullptr},
        {kProfileBlueCoinSwitch, "BLUE_COIN_SWITCH", nullptr, unit_factory<daObjBC_Switch_c_row>(), &unit_seat<daObjBC_Switch_c_row>},
        // The level exit, the castle grounds' actors and the unchained biting
        // ball are the classes themselves.
        {kProfileExit, "EXIT", nullptr, unit_factory<daChScene_c_row>(), &unit_seat<daChScene_c_row>},
        {kProfileAmbientSound, "AMBIENT_SOUND", nullptr, unit_factory<daSetSE_c_row>(), &unit_seat<daSetSE_c_row>},
        {kProfileWaterfallMist, "WATERFALL_MIST", nullptr, unit_factory<daObjWaterfall_c_row>(), &unit_seat<daObjWaterfall_c_row>},
        {kProfileCastleFlag, "FLAG", nullptr, unit_factory<daMcFlag_c_row>(), &unit_seat<daMcFlag_c_row>},
        {kProfileCastleWater, "CASTLE_WATER", nullptr, unit_factory<daObjMcWater_c_row>(), &unit_seat<daObjMcWater_c_row>},
        {kProfileMetalNet, "METAL_NET", nullptr, unit_factory<daObjMc_Metalnet_c_row>(), &unit_seat<daObjMc_Metalnet_c_row>},
        {kProfileBird, "BIRD", nullptr, unit_factory<Bird_row>(), &unit_seat<Bird_row>},
        {kProfileFish, "FISH", nullptr, unit_factory<Fish_row>(), &unit_seat<Fish_row>},
        {kProfileButterfly, "BUTTERFLY", nullptr, unit_factory<Butterfly_row>(), &unit_seat<Butterfly_row>},
        {kProfileUnchainedGnarl, "UNCHAINED_GNARL", nullptr, unit_factory<UnchainedGnarl_row>(), &unit_seat<UnchainedGnarl_row>},
        // The cannon and its water bomb are the classes themselves.
        {kProfileCannon, "CANNON", nullptr, unit_factory<Cannon_row>(), &unit_seat<Cannon_row>},
        {kProfileWaterBomb, "WATER_BOMB", nullptr, unit_factory<WaterBomb_row>(), &unit_seat<WaterBomb_row>},
        // The trees, the pole, the warp volume and the star creator too.
        {kProfileTree, "TREE", nullptr, unit_factory<daTree_c_row>(), &unit_seat<daTree_c_row>},
        {kProfileInvisiblePole, "INVISIBLE_POLE", nullptr, unit_factory<daBar_c_row>(), &unit_seat<daBar_c_row>},
        {kProfileWarp, "WARP", nullptr, unit_factory<daWarpkun_c_row>(), &unit_seat<daWarpkun_c_row>},
        {kProfileStarCreator, "POWER_STAR_CREATE", nullptr, unit_factory<daSCre_c_row>(), &unit_seat<daSCre_c_row>},
        {kProfileSoundObject, "SOUND_OBJECT", nullptr, unit_factory<daSoundObj_c_row>(), &unit_seat<daSoundObj_c_row>},
        {kProfileLightBeam, "LIGHT_BEAM", nullptr, unit_factory<LightBeam_row>(), &unit_seat<LightBeam_row>},
        {kProfilePortrait, "AMAREL_PAINTING", nullptr, unit_factory<AmarelPainting_row>(), &unit_seat<AmarelPainting_row>},
        {351, "MUGEN_BGM", nullptr, &flower_or_counted<351, unit_factory<MugenBgm_row>()>, &unit_seat<MugenBgm_row>},
        // The iron ball, the crate, the egg, the fireball and the small
        // objects are the classes themselves.
        {kProfileRollingIronBall, "ROLLING_IRON_BALL", nullptr, unit_factory<RollingIronBall_row>(), &unit_seat<RollingIronBall_row>},
        {kProfileCrate, "CRATE", nullptr, unit_factory<Crate_row>(), &unit_seat<Crate_row>},
        {kDinnetEggId, "DINNET_EGG", nullptr, unit_factory<DinnetEgg_row>(), &unit_seat<DinnetEgg_row>},
        {kFireballProfile, "FIREBALL", nullptr, unit_factory<Fireball_row>(), &unit_seat<Fireball_row>},
        {kProfileBubble, "BUBBLE", nullptr, unit_factory<daObjAbuku_c_row>(), &unit_seat<daObjAbuku_c_row>},
        {kProfileChangeRoom, "CHANGE_ROOM", nullptr, unit_factory<daChRoom_c_row>(), &unit_seat<daChRoom_c_row>},
        {kProfilePushblock, "PUSHABLE_BLOCK", nullptr, unit_factory<daObjPushblock_c_row>(), &unit_seat<daObjPushblock_c_row>},
        {279, "GORRAK", nullptr, &counted<279>, nullptr},
        {0, "", nullptr, nullptr, nullptr},
    };
    // Each row's record is the next of the world's records.
    constexpr int rows_after_scene = int(sizeof table / sizeof table[0]) - 2;
    static_assert(rows_after_scene <= int(sizeof g_info / sizeof g_info[0]));
    for (int i = 0; i < rows_after_scene; ++i) {
        table[i + 1].spawn_info = &g_info[i];
        g_info[i].factory = nullptr;
        g_info[i].behaviorPriority = table[i + 1].id;  // the record says its own id
    }
    return table;
}

void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        256 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

// A flat floor 8000.0 across at height 0.
std::vector<kcl_fixture::Tri> floor_tris() {
    std::vector<kcl_fixture::Tri> t;
    const double a[3] = {-4000, 0, -4000}, b[3] = {-4000, 0, 4000}, c[3] = {4000, 0, 4000}, d[3] = {4000, 0, -4000};
    kcl_fixture::quad(&t, a, b, c, d, 0);
    return t;
}

kcl_fixture::Options floor_options() {
    kcl_fixture::Options o;
    for (double& c : o.origin) c = -4096;
    o.size_log2 = 13;
    o.top_shift = 10;
    return o;
}

// The cartridge's handle table: the game's handles of the files the world's
// classes name by number (the course objects' and the castle grounds'), each
// to one of the world's files: every model the synthetic model, every
// animation the synthetic animation, the grate's collision file the small
// mesh and the moat water's the wide floor.
struct NamedHandle {
    u16 handle;
    const char* path;
};
constexpr NamedHandle kNamedHandles[] = {
    {kWalkingBombHoldFile, "obj/anim.bca"},  {kWalkingBombWalkFile, "obj/anim.bca"},
    {kWaterBombModelFile, "obj/other.bmd"},  {kCannonModelFile, "obj/other.bmd"},
    {kCrateModelFile, "obj/other.bmd"},      {kCrateCollisionFile, "obj/block.kcl"},
    {kLightBeamModelFile, "obj/other.bmd"},  {kPortraitModelFile, "obj/other.bmd"},
    {kCastleFlagModelFile, "obj/other.bmd"}, {kCastleFlagAnimFile, "obj/anim.bca"},
    {kBirdModelFile, "obj/other.bmd"},       {kBirdAnimFile, "obj/anim.bca"},
    {kButterflyModelFile, "obj/other.bmd"},  {kButterflyAnimFile, "obj/anim.bca"},
    {kMetalNetModelFile, "obj/other.bmd"},   {kMetalNetKclFile, "obj/block.kcl"},
    {kCastleWaterModelFile, "obj/other.bmd"}, {kCastleWaterKclFile, "obj/floor.kcl"},
};

void fill_handles(FixtureCart& c) {
    u16 last = 0;
    for (const NamedHandle& h : kNamedHandles) last = std::max(last, h.handle);
    c.handles.assign(last + 1u, 0);
    for (const NamedHandle& h : kNamedHandles) c.handles[h.handle] = u16(c.id_of(h.path));
}

FixtureCart& cart() {
    static FixtureCart* c = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')},
                                              {"obj/cap0.bmd", synthetic_model::bmd()},
                                              {"obj/cap1.bmd", synthetic_model::bmd()},
                                              {"obj/cap2.bmd", synthetic_model::bmd()},
                                              {"obj/other.bmd", synthetic_model::bmd()},
                                              {"obj/broken.bmd", Bytes(64, 0x5A)},
                                              {"obj/anim.bca", synthetic_model::bca(8, 0x400, 0, 0)},
                                              {"obj/floor.kcl", kcl_fixture::build(floor_tris(), floor_options())},
                                              {"obj/block.kcl", kcl_fixture::build(kcl_fixture::test_scene())}},
                                             HandleTable::FromCart, &fill_handles);
    return *c;
}

// The floor: y = 0 over x, z in -1000..1000; up to x = kFloorSandTo the
// attributes of entry 2 (sand), from x = kFloorLavaFrom those of entry 1 (a
// lava surface), between them entry 0 (plain ground); a wall 200 high at
// x = kFloorWallX.
const KclFile* floor_file() {
    static const KclFile* f = [] {
        std::vector<kcl_fixture::Tri> t;
        const double strips[3][3] = {{-1000, kFloorSandTo, 2}, {kFloorSandTo, kFloorLavaFrom, 0}, {kFloorLavaFrom, 1000, 1}};
        for (const auto& strip : strips) {
            const double p0[3] = {strip[0], 0, -1000}, p1[3] = {strip[0], 0, 1000}, p2[3] = {strip[1], 0, 1000},
                         p3[3] = {strip[1], 0, -1000};
            kcl_fixture::quad(&t, p0, p1, p2, p3, uint16_t(strip[2]));
        }
        // The wall, facing +x.
        const double w0[3] = {kFloorWallX, 0, -1000}, w1[3] = {kFloorWallX, 200, -1000}, w2[3] = {kFloorWallX, 200, 1000},
                     w3[3] = {kFloorWallX, 0, 1000};
        kcl_fixture::quad(&t, w0, w1, w2, w3, 0);
        kcl_fixture::Options o;
        o.origin[0] = -1024;
        o.origin[1] = -1024;
        o.origin[2] = -1024;
        o.size_log2 = 11;
        o.top_shift = 9;
        const std::vector<uint8_t> bytes = kcl_fixture::build(t, o);
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        return static_cast<const KclFile*>(block);
    }();
    return f;
}
const ClpsTable* floor_attributes() {
    static ClpsTable* t = [] {
        const CLPS entries[3] = {{kClpsDefaultLow, kClpsDefaultHigh},
                                 {kClpsDefaultLow | 0x20, kClpsDefaultHigh},
                                 {kClpsDefaultLow | 1u << 19, kClpsDefaultHigh}};
        auto* table = static_cast<ClpsTable*>(low_map(8 + sizeof entries));
        std::memcpy(table->magic, "CLPS", 4);
        table->entrySize = 8;
        table->entryCount = 3;
        std::memcpy(reinterpret_cast<u8*>(table) + 8, entries, sizeof entries);
        return table;
    }();
    return t;
}

}  // namespace

namespace {

// The star marker's three file records (its plain model, its other forms'
// model and their companion file): the synthetic model.
SharedFilePtr* marker_files() {
    static SharedFilePtr files[3];
    return files;
}

}  // namespace

SharedFilePtr* bomb_model_files() {
    static SharedFilePtr files[2];
    return files;
}

Paths& level_paths() {
    static Paths paths;
    return paths;
}

namespace {

// The world's level: two areas, area 0 shown and area 1 not, as the Stage
// publishes a level's area array (what is in sight and what a switch resets
// by).
struct WorldLevel {
    LevelHeader header;
    LevelArea areas[2];
};
WorldLevel g_level;
StageArea g_stage_areas[2];

void show_level() {
    static TestGameData data;
    g_level = {};
    g_level.header.areaTable = static_cast<u32>(reinterpret_cast<std::uintptr_t>(g_level.areas));
    g_level.header.areaCount = 2;
    data.object("enemy_world:level", &g_level, sizeof g_level);
    stage_level_header_take(&g_level.header);
    for (StageArea& a : g_stage_areas) a = {};
    g_stage_areas[0].visible = 1;
    stage_words().areaArray = g_stage_areas;
}

}  // namespace

void Paths::publish() {
    struct ObjectList {
        u16 count;
        u16 pad;
        u32 entries;
        ObjectTableEntry tables[2];
    };
    static ObjectList list;
    static TestGameData data;
    const auto address = [](const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); };
    data.clear();
    list = {2, 0, address(list.tables),
            {{2, u8(node_count), 0, node_count ? address(nodes) : 0u}, {3, u8(count), 0, count ? address(records) : 0u}}};
    data.object("enemy_world:path_list", &list, sizeof list);
    if (node_count) data.object("enemy_world:path_nodes", nodes, node_count * 3 * sizeof(s16));
    if (count) data.object("enemy_world:path_records", records, count * sizeof(PathRecord));
    level_object_loaders_install();
    LoadObjectList(&list, -1, 0);
}

void on_low_stack(const std::function<void()>& body) {
    // Already on a low stack: no other one is taken (the arena keeps every
    // stack it hands out).
    const int here = 0;
    if (address_is_low(&here)) {
        body();
    } else {
        run_low(body);
    }
}
void register_floor() {
    collision_world_reset_for_tests();
    auto* level = static_cast<dBgW_Kc*>(low_map(sizeof(dBgW_Kc)));
    ::new (level) dBgW_Kc();
    dBgW_Kc::SetFile(level, floor_file(), floor_attributes());
    ASSERT_EQ(dBgW::Register(level, nullptr), 1u);
}
u16 cart_file_id(const char* path) { return u16(cart().id_of(path)); }

SharedFilePtr* cap_files() {
    static SharedFilePtr files[7];
    return files;
}

// The cartridge's tables of the bases, synthetic: the coin burst's kinds 1-3
// at 6-8 (the entries before them belong to other kinds), the rewards, the
// players' speed values, the cap and shared enemy files.
void tables_on(bool on) {
    static TestGameData data;
    static const u16 burst[9] = {0, 0, 0, 0, 0, 0, kCoinIds[0], kCoinIds[1], kCoinIds[2]};
    data.clear();
    if (!on) return;
    data.bind("enemy.coin_burst_actors", burst)
        .bind("enemy.reward_values", kRewardValues)
        .bind("enemy.reward_actors", kRewardIds)
        .bind("enemy.player_speeds", kSpeedValues)
        .bind("enemy.cap_model_files", cap_files(), 7 * sizeof(SharedFilePtr))
        .bind("enemy.common_files", common_files(), 2 * sizeof(SharedFilePtr))
        .bind("walking_bomb.model_file", &bomb_model_files()[0], sizeof(SharedFilePtr))
        .bind("water_bomb.fragment_file", &bomb_model_files()[1], sizeof(SharedFilePtr))
        .bind("star_marker.files", marker_files(), 3 * sizeof(SharedFilePtr));
}

void World::SetUp() {
    death_state_image();  // bound before any death state runs
    FixtureCart& c = cart();
    ASSERT_NE(actor_world::reset(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
    stage_words_reset_for_tests();
    made().clear();
    level_paths().clear();
    level_paths().publish();
    show_level();
    for (int i = 0; i < 2; ++i) bomb_model_files()[i] = {u16(c.id_of("obj/other.bmd")), 0, 0, nullptr};
    for (int i = 0; i < 3; ++i) marker_files()[i] = {u16(c.id_of("obj/other.bmd")), 0, 0, nullptr};
    tables_on(true);
    real_coins() = false;
    real_mushrooms() = false;
    real_shells() = false;
    real_flowers() = false;
    real_feathers() = false;
    real_bombs() = false;
    for (int i = 0; i < kPlayerTableSlots; ++i) player_seat(i) = nullptr;
    game_player_count_set(1);  // one player, as the game starts (a test before may have left none)
    scene_random_state() = 0;   // the scene's random numbers from where a fresh process has them
    collider_list_head() = nullptr;  // no collider of an earlier test's actors, whose heap is gone
    game_level_words().versus_mode = 0;
    kill_height() = -0x7FFFFFFF - 1;
    cannon_word() = 0;
    common_files()[0] = {u16(c.id_of("obj/other.bmd")), 0, 0, nullptr};
    common_files()[1] = {u16(c.id_of("obj/cap0.bmd")), 0, 0, nullptr};
    const char* names[3] = {"obj/cap0.bmd", "obj/cap1.bmd", "obj/cap2.bmd"};
    for (int i = 0; i < 7; ++i)
        cap_files()[i] = {u16(c.id_of(i < 3 ? names[i] : "obj/other.bmd")), 0, 0, nullptr};
    testing::internal::CaptureStdout();
    actor_registry_install_rows(rows());
    testing::internal::GetCapturedStdout();
    scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
    ASSERT_NE(scene, nullptr);
}

void World::TearDown() {
    // No shadow of this test's actors stays listed for the next one.
    List_UnlinkAll();
    // Every cap file back, so that nothing remembers the heap's blocks.
    for (int i = 0; i < 7; ++i)
        actor_world::release_all(&cap_files()[i]);
    for (int i = 0; i < 2; ++i)
        actor_world::release_all(&common_files()[i]);
    for (int i = 0; i < 2; ++i)
        actor_world::release_all(&bomb_model_files()[i]);
    for (int i = 0; i < 3; ++i)
        actor_world::release_all(&marker_files()[i]);
    // The course handles the classes name by number, likewise.
    for (u16 id : {kWaterBombModelFile, kCannonModelFile, kWalkingBombWalkFile, kWalkingBombHoldFile,
                   kLightBeamModelFile, kPortraitModelFile})
        actor_world::release_all(course_file_handle(id));
    actor_list_head() = actor_list_tail() = nullptr;
    closest_player_cache() = {};
    // No player or path of this test's stays in the level's tables.
    for (int i = 0; i < kPlayerTableSlots; ++i) player_seat(i) = nullptr;
    level_paths().clear();
    level_paths().publish();
    stage_words().areaArray = nullptr;
    stage_level_header_take(nullptr);
    game_heap::uninstall();
}

dCapEnemy_c* World::spawn_cap_enemy(Vec3 at) {
    static Vec3 position;
    position = at;
    return static_cast<dCapEnemy_c*>(
        static_cast<dActor_c*>(Actor::Spawn(kCapEnemyId, 0, &position, nullptr, 0, 0xFFFF)));
}

}  // namespace enemy_world

namespace enemy_world {

DeathStateImage& death_state_image() {
    static DeathStateImage d = [] {
        DeathStateImage t{};
        for (u32 i = 0; i < 8; ++i) {
            t.enterRom[i] = kDeathEnterWord + 4 * i;
            t.tickRom[i] = kDeathTickWord + 4 * i;
            t.enter[i] = t.enterSource[i] = {t.enterRom[i], 0};
            t.tick[i] = t.tickSource[i] = {t.tickRom[i], 0};
        }
        return t;
    }();
    // The enemy base finds them under their keys, for the whole program.
    static TestGameData data;
    static bool bound = [] {
        data.bind("enemy.death.enter_table", d.enter)
            .bind("enemy.death.tick_table", d.tick)
            .bind("enemy.death.enter_sources", d.enterSource)
            .bind("enemy.death.tick_sources", d.tickSource)
            .bind("enemy.death.enter_routines", d.enterRom)
            .bind("enemy.death.tick_routines", d.tickRom);
        return true;
    }();
    (void)bound;
    return d;
}

}  // namespace enemy_world

// ---- The player's attack, a stand-in's answer ----

