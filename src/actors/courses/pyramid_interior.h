// The pyramid interior's second hosting unit (module ov025, level 17): the
// stone block that rises and drops (daDkk_c, "QUARBOS" 162) and the rolling
// square stone wheel (daDgr_c, "WHIRLOM" 163), and their hosting rows. Calls
// the framework, the files and the hosting toolkit below it.
//
// The classes' bodies belong to the classes' own build; until it lands, their
// rows are marked unbuilt (nothing is made to stand or move, and nothing is
// drawn). The block is a crushing block
// (daGqsBase_c, course1_unit_b.h): its object is built on that base's part
// (the base's texture sequence and shadow), and its slots 3, 9 and 29 are
// the base's bodies (9 after the block's own probe).
//
// Start: both seat builders run the unit's once block (their rows' module
// data): the module's layout check and relink, then the two static initialisers
// (the block's and the wheel's file references). Stop: the references are
// given back through the game's destructor chain at exit. State: the once
// flags and the references (in the image). Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"

struct SharedFilePtr;

inline constexpr u16 kProfileQuarbos = 162, kProfileWhirlom = 163;

// The unit's file numbers in the order of its two static initialisers.
inline constexpr u16 kOv025bFiles[] = {730, 731, 732, 733};
inline constexpr u32 kOv025bFileCount = sizeof kOv025bFiles / sizeof kOv025bFiles[0];

struct daDkk_c : daGqsBase_c {};
struct daDgr_c : dBgActor_c {};

// ---- The rows ----

inline constexpr char kOv025Word[] = "ov025";
// Both: 32 slots, the ov025 traps in 13 and 14, the once block first, the
// shared dBgActor_c entry in 31, each with its census in 16.
struct Ov025bRow : ModuleSolidRow<kOv025Word> {
    using module_data = RowModuleData<Module<25>, FileList<kOv025bFiles>>;
};

inline constexpr char kQuarbosProbe[] = "QUARBOS";
inline constexpr char kWhirlomProbe[] = "WHIRLOM";

// The block's base part is the crushing block's; 3 is the base's cleanup, 9
// the base's drawing after the block's probe, 29 the base's answer (206.0,
// as the crushing block's own seat gives it).
struct daDkk_c_row : Ov025bRow {
    using cls = daDkk_c;
    static constexpr UnitId ids[] = {{kProfileQuarbos, "QUARBOS", true}};
    using base = daGqsBase_c_row;
    static constexpr const char* probe_name = kQuarbosProbe;
    static constexpr Unbuilt unbuilt{"daDkk_c",
                                     "[pyramid] the stone block is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<OwnWord<slot::CleanupResources, idle_entry<daGqsBase_c_row, slot::CleanupResources>>,
                         ProbedRender<idle_entry<daGqsBase_c_row, slot::Render>, &solid_actor_model>,
                         Returns<slot::OnAimedAtWithEgg, fx32(843776)>>;
};
struct daDgr_c_row : Ov025bRow {
    using cls = daDgr_c;
    static constexpr UnitId ids[] = {{kProfileWhirlom, "WHIRLOM", true}};
    static constexpr const char* probe_name = kWhirlomProbe;
    static constexpr Unbuilt unbuilt{"daDgr_c",
                                     "[pyramid] the stone wheel is not built: it stands still and is not drawn\n"};
    using own = OwnSlots<ProbedIdle<&model_member_of<dBgActor_c>>>;
};
