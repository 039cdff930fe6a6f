/*
 * Gives enemies small helpers that keep no state of their own: paired loading and release of
 * shared models, name lookup, a cylinder mark, a distance test and a save bit. The mark reflects
 * the player only at the moment of the call, so it must be refreshed as the player's state
 * changes.
 */
#include "src/actors/enemy/enemy_routines.h"

#include <cstring>

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

void LoadCommonEnemyFiles() {
    const DataTable<SharedFilePtr> t = data_table<SharedFilePtr>("enemy.common_files");
    for (u32 i = 0; i < t.count && i < 2; ++i) SharedFilePtr::LoadBMD(&t[i]);
}

void ReleaseCommonEnemyFiles() {
    const DataTable<SharedFilePtr> t = data_table<SharedFilePtr>("enemy.common_files");
    for (u32 i = 0; i < t.count && i < 2; ++i)
        if (t[i].ref_count > 0) SharedFilePtr::Release(&t[i]);
}

void ResolveNamedEntries(std::span<const KeyedRecord> table, std::span<NamedEntry> list) {
    for (NamedEntry& e : list) {
        // Cleared first, so a nameless or unmatched entry ends up null and not with an old record;
        // on duplicate names the first in the table wins.
        e.record = nullptr;
        if (!e.name) continue;
        for (const KeyedRecord& k : table) {
            if (k.name && std::strcmp(k.name, e.name) == 0) {
                e.record = k.record;
                break;
            }
        }
    }
}

Player* MarkHitIfPlayerAttacking(dActor_c* actor, dCc_c* cylinder) {
    cylinder->kind &= ~2u;
    Player* p = actor->ClosestPlayer();
    if (p && Player_IsAttacking(p)) cylinder->kind |= 2u;
    return p;
}

bool Actor_IsClosestPlayerFarther(dActor_c* actor, fx32 distance) {
    const u8* freeze = actor_freeze_bytes();
    if (freeze[0] || freeze[1] || freeze[2]) return false;
    if (!(actor->actorFlags & kActorBeyondFar)) return false;
    const auto* p = reinterpret_cast<const dActor_c*>(actor->ClosestPlayer());
    // With no player at all the actor counts as farther.
    if (!p) return true;
    return Vec3::Dist(&actor->position, &p->position) >= distance;
}

void MarkCourseVisited() {
    u32* word = save_cannon_word();
    const int course = GetCourseOfLevel(game_current_level());
    // The word has 32 bits, so a course outside 0 to 31 has no bit to shift to; course 3 sets the
    // value 8.
    if (!word || course < 0 || course > 31) return;
    *word |= 1u << course;
}

void dCc_c_ClearFlag20(dCc_c* cylinder) { cylinder->kind &= ~0x20u; }
const dBgPi* dBgCh_Actr_LineContact(const dBgCh_Actr* checker) { return &checker->line.info; }
