// The world the cutscene-command tests stand on: a game heap and a scene, the
// actor registry with the real CUTSCENE_OBJECT row and a player stand-in for
// id 191 (a zeroed record of the Player's size), scripts in low memory before
// a guard page, and synthetic game data bound under its keys
// (cutscene_world.cpp).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "src/cutscene/cutscene_object.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/cutscene/script_commands.h"
#include "src/framework/actor.h"

struct Player;
class TestGameData;

namespace cutscene_world {

inline constexpr fx32 kWhole = 4096;

// A script under construction: records of (type, begin, end, bytes after the
// header), ended by a zero length.
struct Script {
    std::vector<u8> bytes;
    Script& record(u8 type, s16 begin, s16 end, std::vector<u8> args = {});
    // A player or cast record: the command byte, then its parameters.
    Script& command(u8 type, s16 begin, s16 end, u8 command, std::vector<u8> params = {});
    // Places the script in the data page; returns where.
    u8* place();
};
std::vector<u8> h(s16 v);
std::vector<u8> w(u32 v);
std::vector<u8> cat(std::initializer_list<std::vector<u8>> parts);

// The stand-in players the runner spawned, in order.
std::vector<dActor_c*>& players();
// Whether the registry's CUTSCENE_OBJECT row may have a heap block (false:
// the test's heap refuses the next allocation of the given size).
u32& refuse_size();
// The command records of the image the seat checks, and the cartridge's
// words: bound under their keys while on (none at SetUp).
void image_records_on(bool on);
StateMemberFn* records(ScriptTable t);
u32* rom_words(ScriptTable t);

// The script at the game data's fixed place, bound under its key (none at
// SetUp), and what the key holds now.
void set_fixed_script(const u8* script);
const void* fixed_script();

// Binds the ending screens' sprite blocks: eight 8 x 8 sprites, each its
// definition's number as its tile; the scroll's four and the stars' from the
// first, the sparkles' from the third, the captions' from the fifth, the
// logos' from the seventh.
void bind_ending_sprites(TestGameData& data);

// Runs the body on a low stack, as the program runs game code.
void on_low_stack(const std::function<void()>& body);

struct World : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
    // Starts the script and runs the process tree and the runner n frames.
    void start(u8* script);
    void frames(int n);
    CutsceneObject* cast(u32 id);
};

}  // namespace cutscene_world
