// The actor audits and reports: the level survey after boot, the dump of the
// collision-world list, the method-table audit, the lookups the probes share,
// and the small system helpers of the same unit.
//
// Switches, each read once: VORNAX_VT_AUDIT (the audit acts on that call).
// Start: none. Stop: none. State: the audit's call counter. Game thread only.
#pragma once

#include <cstdint>

#include "hosting/types.h"

struct fBase_c;
struct FsArchive;
struct FsFile;

// The first actor of a class on the behaviour list (walking at most 4,096
// nodes), with the number of nodes walked.
struct ClassFind {
    fBase_c* actor;
    u32 walked;
};
ClassFind actor_list_find_class_count(u16 class_id);

// The unique id whose lookup gives this actor (0 to 65,535 tried in order),
// or -1 when none does.
s32 actor_unique_id_of(const fBase_c* actor);

// After the census at level boot (standard output): the shown areas, the list
// sizes, the collision-world list, the water level and the hosted classes'
// actors with their positions.
void level_survey_print();
// The collision-world list's 24 slots (standard output).
void collision_registry_print();

// The method-table audit (VORNAX_VT_AUDIT = N above 0: on the N-th call only).
void vt_audit();
// The audit's body, whatever the switch: prints every live actor's table and
// the first actor's of each class, and a "[vtbad]" line for each table that
// holds a word that is neither an entry in this program's code nor the
// unhosted-slot trap; returns how many tables it found so.
int vt_audit_run();
// Whether a seat word is an entry in this program's code.
bool seat_word_in_image(u32 word);
// The first of `count` words of a table that is not, or -1.
int seat_first_foreign_word(const u32* words, int count);

// Stores an archive's user procedure and its command mask; both 0 when either
// is missing.
using FsUserCallback = s32(FsFile* request, u32 command);
void FsArchive_SetUserCallback(FsArchive* archive, FsUserCallback* callback, u32 mask);
// The file system's one-time set-up, with the card DMA channel; later calls do
// nothing.
void RunOnce_SystemInit(s32 dma_channel);
