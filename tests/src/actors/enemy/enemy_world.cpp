#include "tests/src/actors/enemy/enemy_world.h"

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "hal/display/texture_upload.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/init/init_services.h"
#include "src/fader/fader.h"
#include "hosting/seats/actor_tables.h"
#include "hosting/seats/common_actor_seats.h"
#include "hosting/seats/level_common_seats.h"
#include "src/actors/common/blue_coin_switch.h"
#include "src/actors/common/coin.h"
#include "src/actors/common/crate.h"
#include "src/actors/common/dinnet_egg.h"
#include "src/actors/common/fireball.h"
#include "src/actors/common/small_objects.h"
#include "hosting/seats/course_cast_seats.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/player/player.h"
#include "src/actors/common/exclamation_switch.h"
#include "src/actors/common/flame.h"
#include "src/actors/common/healing_heart.h"
#include "src/actors/common/invisible_secret.h"
#include "src/actors/common/iron_ball.h"
#include "src/actors/common/item_tags.h"
#include "src/framework/brick_block.h"
#include "src/actors/common/pello_cap.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/question_block.h"
#include "hosting/seats/seat_services.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "src/framework/actor_services.h"
#include "src/framework/factories.h"
#include "src/framework/framework.h"
#include "src/framework/process_create.h"
#include "src/stage/stage_words.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/synthetic_model.h"
#include "tests/src/models/model_fixture.h"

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
dActor_c*& player_seat(int i) {
    static dActor_c* seats[4];
    return seats[i & 3];
}
SharedFilePtr* common_files() {
    static SharedFilePtr files[2];
    return files;
}
bool& player_attacks() {
    static bool on = false;
    return on;
}
u32& cannon_word() {
    static u32 word = 0;
    return word;
}
fx32& kill_height() {
    static fx32 y = -0x7FFFFFFF - 1;
    return y;
}
bool& real_coins() {
    static bool on = false;
    return on;
}
bool& real_mushrooms() {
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
bool& tables_on() {
    static bool on = true;
    return on;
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

// The coins: counted, or the class itself once a test asks for real coins
// (then counted too).
template <u16 Id> fBase_c* coin_or_counted() {
    if (!real_coins()) return counted<Id>();
    fBase_c* p = Coin_Create();
    if (p) made().push_back({Id, static_cast<dActor_c*>(p)});
    return p;
}

// The mushrooms likewise.
template <u16 Id> fBase_c* mushroom_or_counted() {
    if (!real_mushrooms()) return counted<Id>();
    fBase_c* p = da1up_c_Create();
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
    Model::Construct(&c->capModel);
    dCapIcon_c::Construct(&c->capIcon);
    made().push_back({kCapEnemyId, e});
    return e;
}

SpawnInfo g_info[48];

// The one-up logo is the class itself, counted.
fBase_c* logo_counted() {
    fBase_c* p = OneUpLogo_Create();
    if (p) made().push_back({kOneUpLogoId, static_cast<dActor_c*>(p)});
    return p;
}

// The CAP is the class itself (its hosting row's factory and seat), counted.
fBase_c* real_cap() {
    fBase_c* p = daObjPelloCap_c_Create();
    if (p) made().push_back({kCapProfile, static_cast<dActor_c*>(p)});
    return p;
}
SpawnInfo g_scene_info{nullptr, 1, 0, 0, 0, 0, 0, 0};

fBase_c* scene_create() {
    void* block = Memory::operator_new(sizeof(dScene_c));
    if (!block) return nullptr;
    auto* s = new (block) dScene_c();
    seat_bind(s, dscene_seat());
    return s;
}

const ActorClassRow* rows() {
    static ActorClassRow table[] = {
        {1, "ENEMY_SCENE", &g_scene_info, &scene_create, nullptr},
        {kCoinIds[0], "TEST_COIN_A", &g_info[0], &counted<kCoinIds[0]>, &seat_plain},
        {kCoinIds[1], "TEST_COIN_B", &g_info[1], &counted<kCoinIds[1]>, nullptr},
        {kCoinIds[2], "TEST_COIN_C", &g_info[2], &counted<kCoinIds[2]>, nullptr},
        {kRewardIds[0], "TEST_REWARD_A", &g_info[3], &counted<kRewardIds[0]>, nullptr},
        {kRewardIds[1], "TEST_REWARD_B", &g_info[4], &counted<kRewardIds[1]>, nullptr},
        {kRewardIds[2], "TEST_REWARD_C", &g_info[5], &counted<kRewardIds[2]>, nullptr},
        {178, "POWER_STAR", &g_info[6], &counted_star<178>, nullptr},
        {kCapProfile, "CAP", &g_info[7], &real_cap, &seat_daObjPelloCap_c},
        {kCapEnemyId, "TEST_CAP_ENEMY", &g_info[8], &cap_enemy_create, &seat_dCapEnemy_c},
        {kOneUpLogoId, "ONE_UP_LOGO", &g_info[9], &logo_counted, &seat_OneUpLogo},
        // The item blocks, the secrets, the heart and the flames are the
        // classes themselves; what they let out is counted.
        {20, "QUESTION_BLOCK", &g_info[10], &QuestionBlock_Create, &seat_QuestionBlock},
        {21, "EXCLAMATION_BLOCK", &g_info[11], &QuestionBlock_Create, nullptr},
        {22, "EXCLAMATION_BLOCK_VS", &g_info[12], &QuestionBlock_Create, nullptr},
        {23, "CAP_BLOCK_PELLO", &g_info[13], &QuestionBlock_Create, nullptr},
        {24, "CAP_BLOCK_BRUSK", &g_info[14], &QuestionBlock_Create, nullptr},
        {25, "CAP_BLOCK_GARRO", &g_info[15], &QuestionBlock_Create, nullptr},
        {kProfileHealingHeart, "HEALING_HEART", &g_info[16], &HealingHeart_Create, &seat_HealingHeart},
        {kProfileInvisibleSecret, "INVISIBLE_SECRET", &g_info[17], &daSCoin_c_Create, &seat_daSCoin_c},
        {kProfileRedFlame, "RED_FLAME", &g_info[18], &daObjFire_c_Create, &seat_daObjFire_c},
        {kProfileBlueFlame, "BLUE_FLAME", &g_info[19], &daObjFire_c_Create, nullptr},
        {288, "COIN", &g_info[20], &coin_or_counted<288>, &seat_Coin},
        {276, "ONE_UP_MUSHROOM", &g_info[21], &mushroom_or_counted<276>, &seat_da1up_c},
        {277, "MEGA_MUSHROOM", &g_info[22], &mushroom_or_counted<277>, nullptr},
        {285, "TARRAK_SHELL", &g_info[23], &counted<285>, nullptr},
        {345, "WING_FEATHER", &g_info[24], &counted<345>, nullptr},
        {306, "POWER_FLOWER", &g_info[25], &counted<306>, nullptr},
        {206, "FIZ_ZOT", &g_info[26], &counted<206>, nullptr},
        {330, "NUMBER", &g_info[27], &counted<330>, nullptr},
        {180, "STAR_MARKER", &g_info[28], &counted<180>, nullptr},
        {kProfileExclamationSwitch, "EXCLAMATION_SWITCH", &g_info[29], &ExclamationSwitch_Create, &seat_ExclamationSwitch},
        {kProfileStarSwitch, "STAR_SWITCH", &g_info[30], &ExclamationSwitch_Create, nullptr},
        {15, "BRICK_BLOCK", &g_info[31], &daObjBlockL_c_Create, &seat_BlackBrickBlock},
        {321, "ONE_UP_MUSHROOM_BLOCK_TAG", &g_info[32], &BrickBlock_Create, &seat_BrickBlock},
        {324, "SILVER_STAR_BLOCK_TAG", &g_info[33], &BrickBlock_Create, nullptr},
        {kProfileCannonHatch, "CANNON_HATCH", &g_info[34], &daObjCannonShutter_c_Create, &seat_daObjCannonShutter_c},
        {179, "SILVER_STAR", &g_info[35], &counted<179>, nullptr},
        {49, "FORTRESS_TOWER", &g_info[36], &WarpPipe_Create, &seat_WarpPipe},
        {289, "RED_COIN", &g_info[37], &coin_or_counted<289>, nullptr},
        {290, "BLUE_COIN", &g_info[38], &coin_or_counted<290>, nullptr},
        {kProfileBlueCoinSwitch, "BLUE_COIN_SWITCH", &g_info[39], &daObjBC_Switch_c_Create, &seat_daObjBC_Switch_c},
        {kProfileRollingIronBall, "ROLLING_IRON_BALL", &g_info[40], &RollingIronBall_Create, &seat_RollingIronBall},
        {kProfileCrate, "CRATE", &g_info[41], &Crate_Create, &seat_Crate},
        {kDinnetEggId, "DINNET_EGG", &g_info[42], &DinnetEgg_Create, &seat_DinnetEgg},
        {kFireballProfile, "FIREBALL", &g_info[43], &Fireball_Create, &seat_Fireball},
        {kProfileBubble, "BUBBLE", &g_info[44], &daObjAbuku_c_Create, &seat_daObjAbuku_c},
        {kProfileChangeRoom, "CHANGE_ROOM", &g_info[45], &daChRoom_c_Create, &seat_daChRoom_c},
        {kProfilePushblock, "PUSHABLE_BLOCK", &g_info[46], &daObjPushblock_c_Create, &seat_daObjPushblock_c},
        {279, "GORRAK", &g_info[47], &counted<279>, nullptr},
        {0, "", nullptr, nullptr, nullptr},
    };
    constexpr int kRows = sizeof table / sizeof table[0] - 2;
    for (int i = 0; i < kRows; ++i) {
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

FixtureCart& cart() {
    static FixtureCart* c = [] {
        io_init();
        static TempDir root;
        auto* made_cart = new FixtureCart;
        made_cart->build({{"BUILDTIME", Bytes(40, 'x')},
                          {"obj/cap0.bmd", synthetic_model::bmd()},
                          {"obj/cap1.bmd", synthetic_model::bmd()},
                          {"obj/cap2.bmd", synthetic_model::bmd()},
                          {"obj/other.bmd", synthetic_model::bmd()},
                          {"obj/broken.bmd", Bytes(64, 0x5A)},
                          {"obj/block.kcl", kcl_fixture::build(kcl_fixture::test_scene())}});
        mount_fixture_cart(*made_cart, root);
        return made_cart;
    }();
    return *c;
}

}  // namespace

void on_low_stack(const std::function<void()>& body) { run_low(body); }
u16 cart_file_id(const char* path) { return u16(cart().id_of(path)); }

SharedFilePtr* cap_files() {
    static SharedFilePtr files[7];
    return files;
}

void World::SetUp() {
    FixtureCart& c = cart();
    Heap* heap = game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes);
    ASSERT_NE(heap, nullptr);
    scene_reset_for_tests();
    // The fader globals the scene base installs its fader through.
    __sinit_02074edc();
    wipe_record_init();
    seat_wipe_class_table();
    fader_words() = {};
    // The model tables and texture memory the cap models go to.
    modeltest::ensure_texture_memory();
    model_seats_install();
    model_dispatch_tables_install();
    seat_model_anim_tables();
    seat_model_tables();
    ReleaseSceneFileList();
    InitTexVramAllocators(0x80000, 0x18000);
    texture_upload_windows_reset();
    model_upload_flag() = 1;
    texcache_flush();
    actor_list_head() = actor_list_tail() = nullptr;
    closest_player_cache() = {};
    stage_words_reset_for_tests();
    made().clear();
    tables_on() = true;
    real_coins() = false;
    real_mushrooms() = false;
    for (int i = 0; i < 4; ++i) player_seat(i) = nullptr;
    game_level_words().versus_mode = 0;
    kill_height() = -0x7FFFFFFF - 1;
    player_attacks() = false;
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
    // Every cap file back, so that nothing remembers the heap's blocks.
    for (int i = 0; i < 7; ++i)
        while (cap_files()[i].ref_count > 0 && cap_files()[i].data) SharedFilePtr::Release(&cap_files()[i]);
    for (int i = 0; i < 2; ++i)
        while (common_files()[i].ref_count > 0 && common_files()[i].data) SharedFilePtr::Release(&common_files()[i]);
    actor_list_head() = actor_list_tail() = nullptr;
    closest_player_cache() = {};
    game_heap::uninstall();
}

dCapEnemy_c* World::spawn_cap_enemy(Vec3 at) {
    static Vec3 position;
    position = at;
    return static_cast<dCapEnemy_c*>(
        static_cast<dActor_c*>(Actor::Spawn(kCapEnemyId, 0, &position, nullptr, 0, 0xFFFF)));
}

}  // namespace enemy_world

// ---- The cartridge's tables and the player seats, synthetic ----

using enemy_world::tables_on;

GameHalfTable coin_burst_actor_table() {
    // Kinds 1-3 at 6-8; the entries before them belong to other kinds.
    static const u16 ids[9] = {0, 0, 0, 0, 0, 0, enemy_world::kCoinIds[0], enemy_world::kCoinIds[1],
                               enemy_world::kCoinIds[2]};
    return tables_on() ? GameHalfTable{ids, 9} : GameHalfTable{nullptr, 0};
}
GameHalfTable reward_value_table() {
    return tables_on() ? GameHalfTable{enemy_world::kRewardValues, 3} : GameHalfTable{nullptr, 0};
}
GameHalfTable reward_actor_table() {
    return tables_on() ? GameHalfTable{enemy_world::kRewardIds, 3} : GameHalfTable{nullptr, 0};
}
GameHalfTable enemy_player_speed_table() {
    return tables_on() ? GameHalfTable{enemy_world::kSpeedValues, 3} : GameHalfTable{nullptr, 0};
}
CapFileTable cap_model_files() {
    return tables_on() ? CapFileTable{enemy_world::cap_files(), 7} : CapFileTable{nullptr, 0};
}
void* game_player_actor(int slot) { return slot >= 0 && slot < 4 ? enemy_world::player_seat(slot) : nullptr; }
fx32 level_kill_height() { return enemy_world::kill_height(); }
CapFileTable common_enemy_files() {
    return tables_on() ? CapFileTable{enemy_world::common_files(), 2} : CapFileTable{nullptr, 0};
}
bool Player_IsAttacking(const Player*) { return enemy_world::player_attacks(); }
u32* save_cannon_word() { return &enemy_world::cannon_word(); }
