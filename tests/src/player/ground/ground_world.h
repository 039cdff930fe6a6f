// The world the ground tests run the Player in: the game's 78 state objects
// filled as the cartridge fills them and seated by the start-up check, the
// game's heap with the model tables, a Player with a body model per
// character, the animation file table (a record per animation and
// character, the four of an animation sharing one synthetic file of 20 frames
// unless a test says otherwise) and per-character factors
// of 1.0, the driving pad, the current level, the opening bit, the health word
// and a level mesh: a floor at height 0 that ends in a ledge at z = 1536 over
// a lower floor at -512.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/player/player.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/framework/soft_reset.h"
#include "src/player/player_services.h"
#include "tests/src/models/model_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/player_tables.h"

namespace ground {

inline constexpr fx32 U = 4096;  // one unit
inline constexpr fx32 kLedgeZ = 1536 * U;
inline constexpr fx32 kLowerFloorY = -512 * U;

// What the tests set of the game around the Player.
struct World {
    // Player 0's controller record, where the game reads the current player's
    // (cleared at each case's start).
    ControllerRecord* pad = reinterpret_cast<ControllerRecord*>(PlayerTable_GameRecord(0));
    TestCharacterTables tables{};  // bound from the start
    u16 previous_held = 0;      // the pressed keys of a frame are the newly held
    // The level's paths and their nodes (three whole units each), as
    // publish_paths() gives them to the level.
    std::vector<PathRecord> paths;
    std::vector<s16> nodes;
    // The game's tables a test gives (bound by the use_ calls below): the dash
    // voices, the current tables, the jump tables (with the per-character
    // rising table), the level's displacement vector, the damage and
    // hurt-animation tables and the attacks' active frames ({first, last} by
    // attack kind).
    u32 voices[4]{};
    TestCurrentTables currents{};
    TestJumpTables jumps{};
    Vec3 displacement{0, 0, 0};
    TestDamageTables damage{};
    TestHurtAnimTables hurt_anims{};
    u8 attack_frames[4][2]{};
    bool has_voices = false, has_currents = false, has_jumps = false, has_displacement = false, has_damage = false,
         has_hurt_anims = false, has_attack_frames = false;
    // When set, makes the spawned actors in place of the framework's spawn
    // (null: the spawn is refused).
    std::function<fBase_c*(u16 profile, u32 param, const Vec3* at)> spawn;
};
World& world();
// Gives animation `anim` a synthetic file of `frames` frames (before it is
// first played).
void anim_frames(s32 anim, int frames);
// Binds (or, for the currents, takes away) a group of the world's tables
// under their keys; the rows stay the test's to change.
void use_dash_voices();
void use_currents(bool on = true);
// The world's paths and nodes become the level's: objects of the level's data
// in low memory, published as the level's object loader publishes them (at
// most 64 of each).
void publish_paths();
void use_jumps();
void use_displacement();
void use_damage();
void use_hurt_anims();
void use_attack_frames();
// The game data the world mounts, for a test's own tables (taken away, with
// the world's, before the next test), and the world's tables alone again.
TestGameData& game_data();
void reset_game_data();

// The sounds (banks 0, 2 and 3) and voices (bank 1) the Player started, and the
// particle effects it spawned, in order.
struct Sound {
    u32 bank, id;
};
std::vector<Sound>& sounds();
std::vector<u32>& effects();
// Where the effects started with an axis were placed, and that axis.
struct PlacedEffect {
    u32 effect;
    Vec3 at;
    s16 axis[3];
};
std::vector<PlacedEffect>& placed_effects();
// What the kept emitters record among the effects.
inline constexpr u32 kKeptDust = 0x10000, kKeptDust97 = 0x10001, kKeptSplash = 0x10002;
bool played(u32 bank, u32 id);

// The looping sounds (kind, id) the Player keeps playing, in order.
std::vector<Sound>& loops();
// The looping sounds kept with a track parameter (they play as well), in order.
struct ParamLoop {
    u32 kind, id, value;
};
std::vector<ParamLoop>& param_loops();
// The music fades the Player asks for, in order.
struct Fade {
    s32 song, music, event;
    fx32 rate;
};
std::vector<Fade>& fades();
// The actors the Player spawns (they are spawned as well), in order.
struct Spawned {
    u16 profile;
    u32 param;
    Vec3 at;
};
std::vector<Spawned>& spawned();
// What the Player asks of the camera, noted on the way: the proximity shakes
// (their radii).
struct CameraCalls {
    std::vector<fx32> shakes;
};
CameraCalls& camera_calls();

// The level's collision mesh (the default one, or another for one test).
std::vector<kcl_fixture::Tri> level_mesh();
// Attribute index i of a triangle reads attributes[i] (none: the default
// pair for every triangle).
void use_mesh(const std::vector<kcl_fixture::Tri>& tris, const std::vector<CLPS>& attributes = {});

// Another mesh in the level, owned by an actor, until removed.
dBgW_Kc* add_owned_mesh(const std::vector<kcl_fixture::Tri>& tris, dActor_c* owner);
void remove_mesh(dBgW_Kc* mesh);

// A climbable cylinder of an actor (a pole or a tree) that the Player holds
// as its climbing node: the cylinder's position is the node's point, its
// height the node's length and its kind word the node's flags. Keep one in
// static storage (the Player's node word is 32 bits).
struct ClimbPole {
    dCcPos_c cylinder;
    void set(const Vec3& point, fx32 length, u32 flags = 0) {
        cylinder.position = point;
        cylinder.height = length;
        cylinder.kind = flags;
    }
    ClimbNode* node() { return reinterpret_cast<ClimbNode*>(&cylinder); }
};

// Runs f on a stack in low memory, as the game's thread runs (the spawn
// globals keep the address of a position on the caller's stack).
void on_game_stack(const std::function<void()>& f);

// Sets the stick: magnitude 0..4096 at a world yaw, through the touch stick
// (analog) or the d-pad.
void stick(u16 magnitude, u16 yaw, bool analog = true);

class GroundTest : public modeltest::ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game: adventure with the opening seen (the extended idle), level 5.
    void extended_idle(bool on);
    void level(s8 number);
    void health(s32 units);
    void versus(bool on);
    // A level camera (zeroed, seated as the game's camera) and its flag word.
    void with_camera();
    u32 camera_flags() const;
    // Enters a state through ChangeState (from no state).
    void enter(PlayerStateId s);
    // One frame of the state's Main only, or the Player's whole frame.
    void main_once();
    void frame();
    void frames(int n);
    // The body animation's number (-1 when none plays), its frame, whether it
    // plays once and whether it stands on its end.
    s32 anim() const;
    s32 anim_frame() const;
    bool anim_once() const;
    fx32 body_speed() const;
    bool in(PlayerStateId s) const { return p->IsInState(s); }
    // Runs the state's Main until the body animation ends (at most `limit`).
    void until_anim_ends(int limit = 400);

public:
    // A resident record of a checked animation file of `frames` frames.
    SharedFilePtr* anim_record(int frames);

protected:
    Player* p = nullptr;
    void* model_file = nullptr;
};

}  // namespace ground
