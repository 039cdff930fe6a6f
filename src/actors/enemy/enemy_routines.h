// The small routines the cap enemies and their neighbours share: the two
// shared enemy model files, names resolved against a keyed table, the hit
// mark of an attacking player, the far-player test, the course's cannon bit,
// and two one-line helpers of the cylinder and the checker.
//
// Start: none. Stop: none. State: none of their own (the shared files' handles
// are the cartridge table's). Game thread only.
#pragma once

#include <span>

#include "hosting/types.h"

struct dActor_c;
struct dBgCh_Actr;
struct dBgPi;
struct dCc_c;
struct Player;

// The two shared enemy model files: one reference each on load; the release
// gives back only the references held.
void LoadCommonEnemyFiles();
void ReleaseCommonEnemyFiles();

// A keyed table: names and their records. A list entry gets the record of its
// name, or null when the table has no such name.
struct KeyedRecord {
    const char* name;
    void* record;
};
struct NamedEntry {
    const char* name;
    void* record;
};
void ResolveNamedEntries(std::span<const KeyedRecord> table, std::span<NamedEntry> list);

// dActor_c::MarkHitIfPlayerAttacking, with the actor first: bit 1 of the
// cylinder's flags is set only while the closest player attacks; that player,
// or null.
Player* MarkHitIfPlayerAttacking(dActor_c* actor, dCc_c* cylinder);
// True when no actor freeze is on, the actor is beyond its far clip range
// (flag bit 3) and the closest player is at least `distance` away (20.12).
bool Actor_IsClosestPlayerFarther(dActor_c* actor, fx32 distance);
// Sets the current level's course bit in the save data's cannon word.
void MarkCourseVisited();

// Bit 0x20 of a cylinder's flags cleared; the contact record of a checker's
// line probe.
void dCc_c_ClearFlag20(dCc_c* cylinder);
const dBgPi* dBgCh_Actr_LineContact(const dBgCh_Actr* checker);
