// What a game class's header needs to write its hosting row: the row's words
// (hosting/units/hosting_unit.h), the root parts that end a row's base chain
// (declared here, defined where the units are built: src/framework/
// hosting_parts.h, included by the registry and the tests), and the rows that
// a family of classes starts from, and the file references of the rows'
// module data (src/framework/module_files.h).
#pragma once

#include "hosting/seats/actor_tables.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/level_common_seats.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/framework/module_files.h"

struct ActorRoot;
struct EnemyRoot;
struct BgActorRoot;

// A level-common table: the level-common base set, slot 12 empty.
struct LevelCommonRow : UnitRow {
    static constexpr TableHome home = TableHome::LevelCommon;
};
// A solid level-common class (a dBgActor_c destroyed as one): the shared base
// tables filled first, slot 31 the dBgActor_c entry, the census over the
// dBgActor_c destruction.
struct LevelCommonSolidRow : LevelCommonRow {
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr auto census_target = &dbgactor_destroy;
};
// A solid class of a course or castle module: 32 slots, the shared base
// tables filled first, the unit's traps in 13 and 14 named by the module's
// word (Word, "ov024").
template <const char* Word> struct ModuleSolidRow : UnitRow {
    using base = BgActorRoot;
    static constexpr int words = 32;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr const char* trap_word = Word;
    using prelude = Calls<&seat_shared_actor_base_tables>;
};
// A class on a hub table whose objects carry the compiler-built table of
// its unit, its traps named by Word ("ov013").
template <const char* Word> struct CompiledHubRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    using base = ActorRoot;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr const char* trap_word = Word;
};
// The same on a hub table.
struct HubSolidRow : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    using base = BgActorRoot;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr auto census_target = &dbgactor_destroy;
};
