// hosting/actors: the actor class registry (which classes the host can create,
// and their names) and the fault quarantine (an actor whose step faults or
// declines is frozen, the frame goes on). Calls the platform layer, the guarded
// call (hosting/guard), the settings switches, and through actor_services.h the
// game framework, the seats and the crash reports.
//
// The actor class registry: the host's table of hosted actor classes. At every
// level bring-up it writes each class's factory into the class's SpawnInfo,
// enters the SpawnInfo in the game's profile table by class id, runs the
// class's seat builder, installs the class-name hook and arms the spawn gate
// as the framework's pre-create hook.
// State: the table in use and the class-name hook word, both of this unit.
#pragma once

#include <cstddef>
#include <span>

#include "hosting/p32.h"
#include "hosting/types.h"

struct fBase_c;

// The game's profile table has an entry per class id 0..511.
inline constexpr u32 kProfileTableEntries = 512;
inline constexpr u16 kPlayerClassId = 191;
// The ids of the actor classes; the ids below and above are the scenes'.
inline constexpr u16 kFirstActorClassId = 9, kLastActorClassId = 359;

// A factory: allocates and constructs one object of its class, or null; the
// one factory type of the process framework's profile records. The profile
// table is the framework's (src/framework/process_create.h): the registry
// fills the one table that CreateProcessById reads.
using ProcessFactory = fBase_c*();
using ActorFactory = ProcessFactory;

// A process class's profile record: the one record type of the profile table,
// for the game's factories and for the host's registries alike. A scene's
// record ends after the two priorities; the actor fields follow only in actor
// records. The cartridge's records carry the class id in the halfword after the
// factory (the behaviour priority), and the host's registries check a record
// against their row by it (spawn_info_record_id).
struct SpawnInfo {
    Fn32<ProcessFactory> factory;
    u16 behaviorPriority;
    u16 renderPriority;
    // Actor records only.
    u32 actorFlags;
    fx32 clipHeightOffset;
    fx32 clipRadius;
    fx32 clipFarDist;
    fx32 clipNearDist;
};
static_assert(sizeof(SpawnInfo) == 28);
static_assert(offsetof(SpawnInfo, behaviorPriority) == 4);

// The class id a record says it is for: the halfword after its factory.
inline u16 spawn_info_record_id(const SpawnInfo* info) { return info->behaviorPriority; }

// Where a row's id comes from. Most classes' ids are the row's own, and the
// record is found by that id. A class whose id only the game's data gives is
// found by its name: its record is the object g_profile_NAME, and the id is
// the record's own. Exactly one such record gives the row its record and id;
// with none, or with more than one, the row has neither and the install says
// which and leaves the class out.
enum class RowIdFrom : u8 { Row, Record, NoRecord, SeveralRecords };

// One hosted class. Host data: the game never sees it.
struct ActorClassRow {
    u16 id;                  // an actor class id, each at most once (0: a record-id row whose record was not found)
    const char* name;        // upper case with underscores ("PLAYER"); empty ends the table
    SpawnInfo* spawn_info;   // the class's record in the game's data
    ActorFactory* factory;
    void (*setup)();         // the class's extra host set-up (its seat builder), or none
    RowIdFrom id_from = RowIdFrom::Row;
};

// How the rows find their profile records: by class id, and by class name for
// a class whose id is its record's (game_actor_profile_record and
// game_actor_profile_record_named, hosting/romdata/game_data.h). The name
// lookup answers the record when exactly one carries the name, and says in
// `named` how many do.
using ProfileRecordOfId = SpawnInfo*(u16 id);
using ProfileRecordOfName = SpawnInfo*(const char* class_name, u32* named);

// The table of this build: one row per hosted class, in a fixed order, ending
// with a row whose name is empty. Each class's row is added where the class is
// hosted (the table is the game framework's, src/framework/actor_classes.cpp).
const ActorClassRow* actor_class_rows();

// The registry install of the level bring-up: installs the class-name hook,
// seats the hit-cylinder tables, registers every row of actor_class_rows() and
// arms the spawn gate ("[reg] ..." lines on standard output and standard error).
// A row whose id is its record's registers only when exactly one record holds
// its name and its id is one the profile table has and no other row holds.
void actor_registry_install();
// The same with another table (ending with an empty name); it becomes the table
// that actor_class_name searches.
void actor_registry_install_rows(const ActorClassRow* rows);

// The class names of the game's profile ids whose names are known (hosted or
// not), in id order, and the name of one id (null when it has none).
struct ActorClassName {
    u16 id;
    const char* name;
};
std::span<const ActorClassName> actor_class_names();
const char* actor_class_name_of_id(u32 id);

// The class name of an id: the row's of the table in use (a row whose id is
// its own first; a row whose record was not found holds no id), else the id's
// known name, else "?".
const char* actor_class_name(u32 id);

// The host's class-name hook: null until the registry installs actor_class_name
// into it. The quarantine and the fault reports name classes through it.
using ActorClassNameHook = const char*(u32 id);
ActorClassNameHook* actor_class_name_hook();
