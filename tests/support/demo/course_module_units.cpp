// The later courses' module units: the profile records of the pirate bay's
// classes (60, 58, 57, 56, 313, 242), the sunken ship's water (62), the
// racing penguin (259), the lava course's five (73, 77, 70, 80, 243), the
// pyramid interior's block and wheel (162, 163) and the haunted chair (326);
// the eel's five state rows as its module leaves them with the cartridge's
// own word of each cell, which the eel's seat proves them against; and the
// penguin's and the volcano rock's rows, which their seats write.
#include "tests/support/demo_set.h"

namespace {

constexpr u32 kWhole = 0x1000;

// Lurk, lunge, emerge, swim, dive: enter then tick.
constexpr u32 kSlitheronWords[10] = {0x02111BAC, 0x021119EC, 0x02111860, 0x02111758, 0x02111994,
                                     0x021118B4, 0x02111718, 0x021115C0, 0x021115A4, 0x02111534};
// The penguin's six rows and the rock's one, as the modules leave them.
constexpr u32 kRacingPenguinWords[12] = {0x02124A10, 0x02124A74, 0x02124B30, 0x02124BD0, 0x02124D48, 0x02124DF4,
                                         0x02125080, 0x02125120, 0x021255B0, 0x02125610, 0x02125870, 0x021258D4};
constexpr u32 kVolcanoFireWords[2] = {0x021137A0, 0x02113800};

// An actor record: factory (the registry writes it), class id, render
// priority, actor flags, then the clip box (height offset, radius, far and
// near distances).
DemoBytes actor_record(u16 id, u16 priority, u32 height, u32 radius, u32 far) {
    return DemoBytes().u32v(0).u16v(id).u16v(priority).u32v(0).u32v(height).u32v(radius).u32v(far).u32v(0);
}

struct Profile {
    const char* name;
    u16 id;
    u16 priority;
    u32 radius;  // whole units
};
constexpr Profile kProfiles[] = {
    {"FLOAT_ON_WATER_PLATFORM_HBR", 60, 0x40, 300}, {"ROCK_PILLAR", 58, 0x40, 600},
    {"SHIP_UP", 57, 0x40, 2000},                   {"SHIP_DOWN", 56, 0x40, 2000},
    {"SLIDING_BOX", 313, 0x40, 200},               {"SLITHERON", 242, 0x60, 1000},
    {"SHIP_WATER", 62, 0x40, 3000},                {"RACING_PENGUIN", 259, 0x60, 200},
    {"LAVA_BRIDGE", 73, 0x40, 800},                {"LAVA_SEESAW", 77, 0x40, 800},
    {"ROLLING_LOG_LAV", 70, 0x40, 600},            {"ROTATING_PLATFORM_LAV", 80, 0x40, 800},
    {"VOLCANO_FIRE", 243, 0x60, 100},              {"QUARBOS", 162, 0x40, 400},
    {"WHIRLOM", 163, 0x40, 400},                   {"HAUNTED_CHAIR", 326, 0x60, 200},
};

DemoBytes pairs(const u32* words, u32 n) {
    DemoBytes b;
    for (u32 i = 0; i < n; ++i) b.u32v(words[i]).u32v(0);
    return b;
}

}  // namespace

void demo_tables_course_module_units(DemoSet& set) {
    for (const Profile& p : kProfiles)
        set.common(std::string("g_profile_") + p.name,
                   actor_record(p.id, p.priority, 0, p.radius * kWhole, 0x1000 * kWhole));

    DemoBytes words;
    for (u32 w : kSlitheronWords) words.u32v(w);
    set.table("slitheron.states", pairs(kSlitheronWords, 10));
    set.table("slitheron.state_words", words);
    set.table("racing_penguin.states", pairs(kRacingPenguinWords, 12));
    set.table("volcano_fire.states", pairs(kVolcanoFireWords, 2));
}
