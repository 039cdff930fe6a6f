/*
 * Builds a small world in which castle actors can be spawned and run frame by frame. SetUp mounts
 * a synthetic cartridge, points the file table and the game data keys at it, resets the heap and
 * global state, lists one player, registers the actor classes and creates the scene. Tests then
 * call spawn and frames, which run the game's code on a low stack because the game keeps 32-bit
 * addresses. Classes that are only counted leave an entry in made(). TearDown destroys the actors
 * while heap and files still exist, then releases the files and restores the file table.
 */
#include "src/player/player_table.h"
#include "tests/src/actors/castle/castle_world.h"

#include <cstdint>
#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/init/init_services.h"
#include "hosting/message/message_box.h"
#include "hosting/p32.h"
#include "hosting/seats/course_cast_seats.h"
#include "src/framework/course_cast_rows.h"
#include "hosting/seats/seat_services.h"
#include "hosting/states/state_mount_rows.h"
#include "qvo/backup/backup_services.h"
#include "src/hud/hud_internal.h"
#include "src/actors/castle/basement.h"
#include "src/actors/castle/castle_keys.h"
#include "src/actors/castle/cirrop_bro.h"
#include "src/actors/castle/clock.h"
#include "src/actors/castle/cupboard.h"
#include "src/actors/castle/door.h"
#include "src/actors/castle/painting.h"
#include "src/actors/castle/princess.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/actors/castle/sporr.h"
#include "src/actors/castle/star_door.h"
#include "src/actors/castle/trapdoor.h"
#include "src/actors/courses/key.h"
#include "src/actors/castle/tunno_mole.h"
#include "src/actors/castle/wall_sign.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/common/power_star.h"
#include "src/camera/camera.h"
#include "src/message/text_box.h"
#include "src/collision/bgw.h"
#include "src/files/shared_file.h"
#include "src/framework/actor_services.h"
#include "src/framework/factories.h"
#include "src/framework/framework.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"
#include "src/minigames/framework/minigame_menu_words.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_words.h"
#include "tests/support/actor_world.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/player_states.h"
#include "tests/support/synthetic_model.h"
#include "tests/support/registered_class.h"

// The KEY the doors spawn is of the key's own size, so the key's record
// (its body and pose word, which the door's pose change writes) lies in it;
// on the plain seat it is made, not run. Its members as the key's factory
// builds them.
void construct_members(Key* k) {
    // The qualified name picks ModelAnim's own Construct, even if the member's class declares
    // another.
    k->model.ModelAnim::Construct();
    k->shadow.Construct();
}

namespace castle_world {

namespace {

// 1 << 21 bytes is 2 MiB, and the same region is reset as the heap for each test.
constexpr u32 kHeapBytes = 1 << 21;

// Raw bytes, on which no Player constructor runs; SetUp zeroes the block and fills in the fields
// the world needs. Static storage also gives the player a fixed address for the lists and tables
// that refer to it.
alignas(16) u8 g_player_block[sizeof(Player)];
// In order: the model, the animation and the collision mesh, as handed out by model_file,
// anim_file and mesh_file. SetUp gives them their cartridge ids anew for each test.
SharedFilePtr g_files[3];
SharedFilePtr g_extra_file;

// The game data the world binds (static storage: the actors keep 32-bit
// pointers into it). The door kind table's rows, the star door's leaf vector,
// the mushroom people's thresholds, the clock's rates and the painting's
// tables (its texture records empty at every start); the lock and star door
// models are the world's model.
DoorKindRow g_door_rows[17];
// The number of rows in use, which is also the size that gets bound; at 0 bind_door_rows binds
// nothing.
u32 g_door_row_count = 0;
Vec3 g_leaf_vector;
const u8 g_thresholds[3] = {3, 10, 20};
const s16 g_turn_rates[2] = {0x40, 0x10};  // long, short
RippleParams g_ripples[kRippleRecords];
PaintingTexture g_pictures[19];
u8 g_grid_sizes[7] = {5, 6, 7, 8, 9, 10, 255};
// Points to the running fixture's data from SetUp to TearDown and is null in between, which
// bind_door_rows checks before it binds.
TestGameData* g_data = nullptr;

// The world's level data: an object list of two tables, the path nodes (kind
// 2: four nodes around the origin, 300.0 apart) and one path record (kind 3)
// over them, which the level's loaders publish as a level load does.
struct LevelPaths {
    // The list starts with the number of tables that follow at entries, a 32-bit address. Each
    // table entry in turn gives a kind, a count and the address of its records.
    u16 count;
    u16 pad;
    u32 entries;
    ObjectTableEntry tables[2];
    PathRecord path;
    s16 nodes[12];
};
LevelPaths g_level_paths;

void publish_level_paths() {
    LevelPaths& l = g_level_paths;
    // Addresses are cut to 32 bits to fit the list's fields. That works only while g_level_paths
    // is static data in the low 4 GiB, so it must not move to the stack or to a high heap.
    const auto address = [](const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); };
    // Twelve s16 values make four nodes of x, y and z: the corners of a square at plus and minus
    // 300, all at height 0. The path record starts at node 0 and takes in 4 nodes.
    l = {2, 0, address(l.tables), {{2, 4, 0, address(l.nodes)}, {3, 1, 0, address(&l.path)}}, {0, 4, 0, 0, 0x80},
         {-300, 0, -300, 300, 0, -300, 300, 0, 300, -300, 0, 300}};
    // The list is made known as a data object, and the loaders are installed, before
    // LoadObjectList walks it.
    g_data->object("castle_world:level_paths", &l, sizeof l);
    level_object_loaders_install();
    LoadObjectList(&l, -1, 0);
}

// No rows: the key unbound (a world without the table).
void bind_door_rows() {
    // Only the rows in use are bound, so three rows give a size of 3 * sizeof(DoorKindRow) and a
    // kind past them lies outside the data.
    if (g_data && g_door_row_count) g_data->bind("castle.door_kinds", g_door_rows, g_door_row_count * sizeof(DoorKindRow));
}

// The file table of the world: the classes' files by their numbers, each the
// world's model, animation, mesh or extra model (the camera operator's lens
// a texture sequence).
constexpr u32 kHandles = 1460;
// Indexed by the game's file number and holding the cartridge's file id. With 1460 entries the
// highest number in use, 1459, still fits.
u16 g_handles[kHandles];
// The table and count that were in place before the world installed its own; TearDown puts them
// back.
P32<u16> g_kept_table = nullptr;
u32 g_kept_count = 0;
// The door animation, file 39944: member 8 of the shared archive ar1.
constexpr int kDoorArchiveSlot = 7;
constexpr u32 kDoorAnimFile = 39944;

// One seat shared by all classes made through counted(), filled with the default actor methods by
// seat_plain. Such an actor exists in the lists but does nothing particular to its class.
ActorSeat& plain_seat() {
    static ActorSeat seat{};
    return seat;
}
void seat_plain() { dactor_seat_defaults(plain_seat()); }

// Makes an actor of the given record's size on the plain seat and notes its id in made(), so a
// test can check that a door or a rabbit spawned something. A failed allocation returns null and
// is not counted.
template <u16 Id, class Record = EnemyRecord744> fBase_c* counted() {
    fBase_c* p = FrameworkFactory<Record, &plain_seat>();
    if (p) made().push_back({Id, 0});
    return p;
}

SpawnInfo g_info[24];
SpawnInfo g_scene_info{nullptr, 1, 0, 0, 0, 0, 0, 0};

// The class table for the registry, ended by the row with id 0. Classes under test use their own
// unit factory and seat, the others counted(). The long clock hand names no seat function because
// it is of the same class as the short hand, whose row already fills that seat.
const ActorClassRow* rows() {
    static ActorClassRow table[] = {
        {1, "CASTLE_SCENE", &g_scene_info, &actor_world::make_scene, nullptr},
        {282, "KEY", &g_info[0], &counted<282, Key>, &seat_plain},
        {kProfileDoor, "DOOR", &g_info[1], unit_factory<Door_row>(), &unit_seat<Door_row>},
        {kProfileStarDoor, "STAR_DOOR", &g_info[2], unit_factory<daStarGate_c_row>(), &unit_seat<daStarGate_c_row>},
        {kProfileSwitchPillar, "SWITCH_PILLAR", &g_info[3], unit_factory<daObjC0_Switch_c_row>(), &unit_seat<daObjC0_Switch_c_row>},
        {kProfileBasementWater, "BASEMENT_WATER", &g_info[4], unit_factory<BasementWater_row>(), &unit_seat<BasementWater_row>},
        {kProfileCirropBro, "CIRROP_BRO", &g_info[5], unit_factory<CirropBro_row>(), &unit_seat<CirropBro_row>},
        {359, "SOUND_OBJECT", &g_info[6], &counted<359>, nullptr},
        {kProfileRabbitKey, "RABBIT_KEY", &g_info[7], unit_factory<RabbitKey_row>(), &unit_seat<RabbitKey_row>},
        {kProfileRabbit, "RABBIT", &g_info[8], unit_factory<daHopsel_c_row>(), &unit_seat<daHopsel_c_row>},
        {kProfileSporr, "SPORR", &g_info[9], unit_factory<Sporr_row>(), &unit_seat<Sporr_row>},
        {kProfilePrincess, "PRINCESS_AMAREL", &g_info[10], unit_factory<PrincessAmarel_row>(), &unit_seat<PrincessAmarel_row>},
        {kProfileWallSign, "WALL_SIGN", &g_info[11], unit_factory<WallSign_row>(), &unit_seat<WallSign_row>},
        {kProfileStar, "POWER_STAR", &g_info[12], &counted<kProfileStar>, &seat_plain},
        {269, "CAP", &g_info[13], &counted<269>, &seat_plain},
        {kProfileTrapdoor, "TRAP", &g_info[14], unit_factory<daObjC1_Trap_c_row>(), &unit_seat<daObjC1_Trap_c_row>},
        {kProfilePainting, "PAINTING", &g_info[15], unit_factory<Painting_row>(), &unit_seat<Painting_row>},
        {kProfileTunnoMole, "TUNNO_MOLE", &g_info[16], unit_factory<TunnoMole_row>(), &unit_seat<TunnoMole_row>},
        {kProfileTunnoMoleRock, "TUNNO_MOLE_ROCK", &g_info[17], unit_factory<TunnoMoleRock_row>(), &unit_seat<TunnoMoleRock_row>},
        {kProfileOneUp, "ONE_UP_MUSHROOM", &g_info[18], &counted<kProfileOneUp>, &seat_plain},
        {kProfileClockShort, "CLOCK_HAND_SHORT", &g_info[19], unit_factory<daObjClock_c_row>(), &unit_seat<daObjClock_c_row>},
        {kProfileClockLong, "CLOCK_HAND_LONG", &g_info[20], unit_factory<daObjClock_c_row>(), nullptr},
        {kProfilePendulum, "CLOCK_PENDULUM", &g_info[21], unit_factory<daObjClockHuriko_c_row>(), &unit_seat<daObjClockHuriko_c_row>},
        {kProfileCupboard, "REC_ROOM_CUPBOARD", &g_info[22], unit_factory<RecRoomCupboard_row>(), &unit_seat<RecRoomCupboard_row>},
        {0, "", nullptr, nullptr, nullptr},
    };
    // The scene in row 0 has its own spawn record, so g_info[i] belongs to row i + 1: g_info[0] is
    // the KEY, id 282. The bound of 23 must grow with the table, and a new class also needs a free
    // g_info entry.
    for (int i = 0; i < 23; ++i) {
        g_info[i].factory = nullptr;
        g_info[i].behaviorPriority = table[i + 1].id;
    }
    return table;
}

Bytes door_archive() {
    const FsArchiveSlot& slot = fs_archive_slots[kDoorArchiveSlot];
    // The archive has as many members as its slot covers file numbers, since a file is found by
    // its distance from slot.first. All but the door animation are 16 zero bytes that only hold
    // their places.
    std::vector<Bytes> members(slot.end - slot.first, Bytes(16, 0));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < members.size(); ++i) names.push_back("m" + std::to_string(i));
    members[kDoorAnimFile - slot.first] = synthetic_model::bca(kDoorFrames, 0, 0, 0);
    return build_narc(members, names);
}

FixtureCart& cart() {
    // The cartridge is mounted on the first call and kept for the whole program; later tests get
    // the same one. The archive's name drops the first character of the slot's path, because names
    // in the cartridge carry no leading slash.
    static FixtureCart* c = mount_world_cart(
        {{"BUILDTIME", Bytes(40, 'x')},
         {"obj/castle.bmd", synthetic_model::bmd()},
         {"obj/extra.bmd", synthetic_model::bmd()},
         {"obj/door.bca", synthetic_model::bca(kDoorFrames, 0, 0, 0)},
         {"obj/castle.kcl", kcl_fixture::build(kcl_fixture::test_scene())},
         {"obj/lens.btp", synthetic_model::btp()},
         {std::string(fs_archive_slots[kDoorArchiveSlot].path.get() + 1), door_archive()}});
    return *c;
}

void install_handles(FixtureCart& c) {
    const u16 model = u16(c.id_of("obj/castle.bmd")), anim = u16(c.id_of("obj/door.bca"));
    const u16 mesh = u16(c.id_of("obj/castle.kcl")), extra = u16(c.id_of("obj/extra.bmd"));
    // Numbers not listed below stay 0, so a class that loads a new file needs its number added
    // here.
    std::memset(g_handles, 0, sizeof g_handles);
    struct Given {
        u16 number, id;
    };
    const Given given[] = {
        {727, model}, {728, anim}, {729, u16(c.id_of("obj/lens.btp"))},                   // the camera operator
        {932, model}, {933, anim}, {934, anim}, {935, anim}, {936, anim}, {937, anim}, {1106, extra},  // the rabbit
        {1449, model}, {1450, mesh}, {1451, extra}, {1452, mesh},                          // the basement
        {860, model}, {861, anim}, {862, anim},                                            // the mushroom people
        {1011, model}, {1008, anim}, {1009, anim}, {1010, anim}, {1012, anim}, {1014, anim}, {1015, anim},
        {1017, anim},                                                                      // the princess
        {1140, model},                                                                     // the wall sign
        {1455, model}, {1456, mesh},                                                       // the trapdoor
        {721, model}, {722, anim}, {723, anim}, {724, anim}, {725, anim}, {726, model},    // the mole
        {1457, model}, {1458, model}, {1459, model},                                       // the clock
    };
    for (const Given& g : given) g_handles[g.number] = g.id;
    // The table in place is saved before it is replaced. Each install needs a TearDown before the
    // next one, or the saved pointer would be g_handles itself and the first table would be lost.
    g_kept_table = ov0_handle_table;
    g_kept_count = ov0_handle_table_count;
    ov0_handle_table = g_handles;
    ov0_handle_table_count = kHandles;
}

// Every reference the classes build from a number, given back whole: the
// static references on the game's destructor chain (their exit is the one
// the camera operator's model reference has).
void release_class_files() {
    // The chain links objects of several types and does not say which is which. The model
    // reference of the cirrop bro is known to be a SharedFilePtr, so its node tells which
    // destructor word marks that type.
    const u32 known = p32_narrow(cirrop_bro_files()->model.get());
    u32 exit_word = 0;
    for (u32 link = game_dtor_chain_head(); link; link = p32_widen<GlobalDestructorNode>(link)->next)
        if (p32_widen<GlobalDestructorNode>(link)->object == known) exit_word = p32_widen<GlobalDestructorNode>(link)->destructor;
    for (u32 link = game_dtor_chain_head(); link; link = p32_widen<GlobalDestructorNode>(link)->next) {
        const GlobalDestructorNode* node = p32_widen<GlobalDestructorNode>(link);
        // Only nodes with that same destructor word are treated as file references; the cast would
        // be wrong for others. If the known reference was not on the chain, exit_word stays 0 and
        // nothing is released.
        if (exit_word && node->destructor == exit_word) actor_world::release_all(p32_widen<SharedFilePtr>(node->object));
    }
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
// The index wraps at four, so save_word(5) is word 1. The words are the game's own save record,
// returned by reference so that tests can read and set them.
u32& save_word(int n) { return data_0209caa0()[n & 3]; }
u32& second_key_word() { return game_second_key_word(); }
// The setting is split over two states: whether a box is opening belongs to the text, its mode and
// the answer to the message box.
void set_text_box(TextBoxSetting box) {
    text_state().opening = box.open;
    message_box_state().state = box.mode;
    message_box_state().answer = box.answer;
}
SharedFilePtr* model_file() { return &g_files[0]; }
SharedFilePtr* anim_file() { return &g_files[1]; }
SharedFilePtr* mesh_file() { return &g_files[2]; }
// Replaces the whole table; the position in the list is the door kind. Rows after the seventeenth
// are dropped.
void door_rows(std::initializer_list<DoorKindRow> rows) {
    std::memset(g_door_rows, 0, sizeof g_door_rows);
    g_door_row_count = 0;
    for (const DoorKindRow& r : rows)
        if (g_door_row_count < 17) g_door_rows[g_door_row_count++] = r;
    bind_door_rows();
}
void door_row(u32 kind, const DoorKindRow& row) {
    if (kind >= 17) return;
    g_door_rows[kind] = row;
    // The count reaches up to the highest kind set. Setting kind 5 in an empty table gives 6 rows,
    // of which 0 to 4 are zero. Binding again afterwards is needed because the bound size changes
    // with the count.
    if (kind >= g_door_row_count) g_door_row_count = kind + 1;
    bind_door_rows();
}
u32 door_row_count() { return g_door_row_count; }
RippleParams* ripple_records() { return g_ripples; }
u8* grid_sizes() { return g_grid_sizes; }

void frames(int n) {
    on_low_stack([n] {
        for (int i = 0; i < n; ++i) {
            ProcessManager::StepFrame();
            // Unlinks the colliders of this frame, so the next one starts with an empty list and
            // no link to an actor that has gone.
            collider_list_head() = nullptr;
            // The world's music arrives at its fade targets within the frame.
            MusicState& m = sound_entry_state().music_;
            // Volumes carry 12 fraction bits and targets are whole numbers: a target of 127
            // becomes 127 << 12 = 520192. Talks that wait for a fade to end can therefore go on in
            // the next frame.
            m.musicVolume = s32{m.musicVolumeTarget} << 12;
            m.eventVolume = s32{m.eventVolumeTarget} << 12;
            // Once the event music has faded to nothing, its id goes back to -1, which stands for
            // no event music.
            if (m.eventVolumeTarget == 0) m.eventMusicId = -1;
        }
    });
}

// Returns the actor after two frames, or null if it could not be made or did not survive them.
// Position and angles are copied to static storage first, so the pointers given to Actor::Spawn
// are low ones wherever the caller keeps its values; no rotation means all angles 0.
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
    // The serial is read before the frames run, because the actor may be destroyed in them and its
    // pointer must not be used again. The lookup by serial finds it only if it still exists.
    const u32 serial = made_actor->serialId;
    frames(2);
    dActor_c* live = dActor_c::FindWithUniqueId(serial);
    return live && !live->shouldBeKilled && live->state != kProcessDying ? live : nullptr;
}

Camera* camera() {
    // Made on first use and kept in the level state. SetUp and TearDown clear that pointer, so
    // each test that asks gets a camera on its own heap.
    if (!level_object_state().camera) level_object_state().camera = Camera::Create();
    return static_cast<Camera*>(level_object_state().camera.get());
}

void registration_pass() {
    // The registry prints while it installs the rows; capturing the output keeps it out of the
    // test log.
    testing::internal::CaptureStdout();
    actor_registry_install_rows(rows());
    testing::internal::GetCapturedStdout();
}

void World::SetUp() {
    FixtureCart& c = cart();
    install_handles(c);
    fs_archive_slots[kDoorArchiveSlot].name = "ar1";
    // Must be set before publish_level_paths, which registers its list through this pointer.
    g_data = &data;
    std::memset(g_door_rows, 0, sizeof g_door_rows);
    g_door_row_count = 0;
    g_leaf_vector = {};
    data.bind("castle.door.star_sign_model", &g_files[0], sizeof(SharedFilePtr))
        .bind("castle.door.common_lock_model", &g_files[0], sizeof(SharedFilePtr))
        .bind("castle.star_door.model", &g_files[0], sizeof(SharedFilePtr))
        .bind("castle.star_door.leaf_vector", &g_leaf_vector, sizeof g_leaf_vector)
        .bind("castle.sporr.star_thresholds", g_thresholds, sizeof g_thresholds)
        .bind("castle.clock.turn_rates", g_turn_rates, sizeof g_turn_rates)
        .bind("castle.painting.ripple_records", g_ripples, sizeof g_ripples)
        .bind("castle.painting.grid_sizes", g_grid_sizes, sizeof g_grid_sizes)
        .bind("castle.painting.texture_records", g_pictures, sizeof g_pictures);
    std::memset(g_pictures, 0, sizeof g_pictures);
    // The row count was just set to 0, so this binds nothing: the door table stays unbound until a
    // test calls door_rows or door_row.
    bind_door_rows();
    publish_level_paths();
    // The heap is reset before the scene or any actor is created, since they are allocated from
    // it. If it fails, the assertion leaves SetUp at once.
    ASSERT_NE(actor_world::reset(game_heap::region<kHeapBytes>(), kHeapBytes), nullptr);
    collision_world_reset_for_tests();  // no mesh of an earlier test
    stage_words_reset_for_tests();
    castle_courses_bind();
    castle_areas_publish();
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
    // Target and current volume agree, so no fade is under way when the first frame runs.
    sound_entry_state().music_.musicVolumeTarget = 127;
    sound_entry_state().music_.musicVolume = 127 << 12;
    text_state() = TextState{};
    message_box_state() = MessageBoxState{};
    *message_box_open_words().open[0] = *message_box_open_words().open[1] = 0;
    game_second_key_word() = 0;
    level_patch_entry() = 0;
    minigame_menu_mode() = kNoMenu;
    // A cleared record means no stars, no keys and a flooded basement. Tests set what they need
    // after SetUp and before they spawn, as an actor may read the save when it is made.
    std::memset(data_0209caa0(), 0, kSaveRecordBytes);
    g_files[0] = {u16(c.id_of("obj/castle.bmd")), 0, 0, nullptr};
    g_files[1] = {u16(c.id_of("obj/door.bca")), 0, 0, nullptr};
    g_files[2] = {u16(c.id_of("obj/castle.kcl")), 0, 0, nullptr};
    g_extra_file = {u16(c.id_of("obj/extra.bmd")), 0, 0, nullptr};

    // The player: listed, the closest player, seat 0, standing still.
    Player* p = player();
    // Cleared first, because the block still holds what the last test left in it; the fields below
    // are set on top of zeros.
    std::memset(static_cast<void*>(p), 0, sizeof(Player));
    p->profileId = 191;
    p->serialId = 0x7400;
    p->actorNode.owner = p;
    ActorListNode* node = &p->actorNode;
    // The player is the only entry, so head and tail are the same node. Actors spawned later are
    // linked after this start.
    actor_list_head() = actor_list_tail() = node;
    // All other slots are cleared too, so no player of an earlier test is found in them.
    for (int slot = 0; slot < kPlayerTableSlots; ++slot) game_player_actor_set(slot, slot == 0 ? p : nullptr);
    closest_player_cache().closest = p;
    player_state(p, ST_WAIT);
    game_player_count_set(1);
    actor_run_all() = 1;  // the world shows no area: the actors run anyway

    // The classes must be registered before the next line, which creates the scene from row 1 of
    // the table by its id.
    registration_pass();
    scene = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
    ASSERT_NE(scene, nullptr);
}

void World::TearDown() {
    // The actors are only marked here; the frame after it runs their destruction, which still
    // needs the heap, the files and the bound data. Everything below has to come after that frame.
    actor_world::mark_all_for_destruction(player());
    frames(1);
    for (SharedFilePtr* h : {&g_files[0], &g_files[1], &g_files[2], &g_extra_file})
        actor_world::release_all(h);
    // Reads the game's destructor chain and releases the references the classes made from file
    // numbers, before the archives themselves are unloaded.
    release_class_files();
    fs_archive_slots_unload_all();
    fs_archive_slots[kDoorArchiveSlot].name = nullptr;
    data.clear();
    g_data = nullptr;
    // Puts back the table saved by install_handles, so file numbers no longer lead to the
    // synthetic cartridge.
    ov0_handle_table = g_kept_table;
    ov0_handle_table_count = g_kept_count;
    level_object_state().camera = nullptr;
    actor_list_head() = actor_list_tail() = nullptr;
    closest_player_cache() = {};
    collider_list_head() = nullptr;
    collision_world_reset_for_tests();
    actor_run_all() = 0;
    // The heap goes last, after the lists, the camera and the caches that point into it have been
    // emptied.
    game_heap::uninstall();
}

SharedFilePtr* extra_file() { return &g_extra_file; }

u32& menu_mode() { return minigame_menu_mode(); }

// SetUp leaves the current level at 0, so a test that looks at level_patch_entry calls this before
// it spawns the water.
void set_patch_level() { game_level_words().current_level = 1; }
u16& level_patch_entry() {
    // The map is 32 or 16 entries wide, depending on the level, and each entry takes 2 bytes. Row
    // 6, column 3 is entry 6 * 32 + 3 = 195 in the wide map and 6 * 16 + 3 = 99 in the narrow one.
    // The address is fixed, so memory must be mapped there.
    const u32 stride = minimap_big_map_level() ? 32 : 16;
    return *reinterpret_cast<u16*>(std::uintptr_t{0x06200000 + 31 * 0x800 + 2 * (6 * stride + 3)});
}

void give_stars(int n) {
    auto* record = reinterpret_cast<SaveFileRecord*>(data_0209caa0());
    for (int c = 0; c < kCourseCount; ++c) {
        // Each course takes up to 8 stars and the rest moves on to the next. For n = 10 the first
        // course gets (1 << 8) - 1 = 0xFF, the second (1 << 2) - 1 = 3 and the others 0. All
        // courses are rewritten, so a second call replaces the first. n must not be negative, and
        // stars beyond the last course are dropped.
        const int here = n > 8 ? 8 : n;
        record->stars[c] = u8((1u << here) - 1);
        n -= here;
    }
}

}  // namespace castle_world

// ---- The game's tables, files and the services the world answers ----


// The test program's state-record rows: the trapdoor's and the mole's, the
// build's tables as their tests give them.
StateMountBuildSet state_mount_build_rows() {
    // Static, because the returned set only points to the array and is read after the function has
    // ended. The count returned with it must match the number of kinds listed.
    static const StateMountBuildKind kinds[] = {castle_world::trapdoor_record_kind(),
                                                castle_world::mole_record_kind()};
    return {kinds, 2};
}
