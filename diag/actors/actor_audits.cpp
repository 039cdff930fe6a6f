/*
 * Checks the method tables of live objects by testing each table word against this program's code,
 * and prints what it finds. The audit makes two passes, one by unique id and one by class over the
 * behaviour list, and both hand their tables to the same printing and checking helper. A switch
 * picks the single call on which it runs. The lookups it uses also stand alone for other callers,
 * beside two small file system helpers that share no state with it.
 */
#include "diag/actors/actor_audits.h"

#include <cstdio>

#include "hal/cartridge/fs_requests.h"
#include "host/settings/env_switch.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/entries/special_entries.h"
#include "hosting/seats/seat.h"
#include "platform/program_image.h"
#include "src/framework/actor.h"
#include "src/framework/process_list.h"

namespace {

// Ends the walk even if the list's links form a loop.
constexpr u32 kNodeBound = 4096;
constexpr u32 kUniqueIds = 65536;
constexpr u32 kAuditedIds = 8192;
// The table words the audit prints: 18 to 30, the actor interface's last
// slots (a pointer does not say whether its table holds a 32nd word). A
// process that is no actor (a scene, the camera) has the 18 process slots.
constexpr int kFirstPrinted = 18, kActorWords = 31, kProcessWords = 18;

// The words of an object's table: an actor is on the actor list.
int table_words(const fBase_c* object) {
    const auto* self = static_cast<const void*>(object);
    return dActor_c::FindWithUniqueId(object->serialId) == self ? kActorWords : kProcessWords;
}

const void* word_ptr(u32 word) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word)); }


// The words of a table that the audit prints, and a "[vtbad]" line when one of
// its words is foreign. Returns whether it was.
bool print_table(const char* subject, const u32* table, int words) {
    // A process has 18 words, so nothing is printed for it here, yet the check below still covers
    // its words 0 to 17.
    for (int k = kFirstPrinted; k < words; ++k)
        std::printf(" %d:+%08x", k,
                    static_cast<u32>(static_cast<std::uintptr_t>(table[k]) - program_image_range().base));
    std::printf("\n");
    const int bad = seat_first_foreign_word(table, words);
    if (bad < 0) return false;
    std::printf("[vtbad] %s vt %p word %d holds %08x, which is no entry of this program\n", subject,
                static_cast<const void*>(table), bad, table[bad]);
    return true;
}

}  // namespace

// When found, walked is the node's position counted from 1; otherwise it is the number of nodes
// passed, at most 4,096. Nodes without an owner count too.
ClassFind actor_list_find_class_count(u16 class_id) {
    u32 walked = 0;
    for (ProcessListNode* node = ProcessManager::BehaviorList()->head; node && walked < kNodeBound;
         node = node->next) {
        ++walked;
        fBase_c* owner = node->owner;
        if (owner && owner->profileId == class_id) return {owner, walked};
    }
    return {nullptr, walked};
}

// Asks the lookup rather than reading the object's own serialId, so a result is an id that really
// resolves to this actor. A miss costs all 65,536 lookups.
s32 actor_unique_id_of(const fBase_c* actor) {
    if (!actor) return -1;
    for (u32 uid = 0; uid < kUniqueIds; ++uid)
        if (dActor_c::FindWithUniqueId(uid) == actor) return static_cast<s32>(uid);
    return -1;
}

bool seat_word_in_image(u32 word) { return word != 0 && program_code_contains(word); }

int seat_first_foreign_word(const u32* words, int count) {
    for (int i = 0; i < count; ++i)
        if (!seat_word_in_image(words[i])) return i;
    return -1;
}

int vt_audit_run() {
    int bad = 0;
    char subject[48];
    for (u32 uid = 0; uid < kAuditedIds; ++uid) {
        const auto* actor = static_cast<const fBase_c*>(dActor_c::FindWithUniqueId(uid));
        if (!actor) continue;
        const u32* table = static_cast<const u32*>(word_ptr(actor->seat));
        const u16 id = actor->profileId;
        std::printf("[vtfind] uid %5u id %3u %-28s vt %p", uid, id, id < kProfileTableEntries ? actor_class_name(id) : "?",
                    static_cast<const void*>(table));
        if (!table) {
            std::printf(" NO VTABLE\n");
            continue;
        }
        std::snprintf(subject, sizeof subject, "uid %u id %u", uid, id);
        if (print_table(subject, table, kActorWords)) ++bad;
    }
    // The behaviour list can also hold processes the id lookup does not give, so this pass sizes
    // each table by table_words instead of assuming 31 words. A null table is printed but not
    // added to the total.
    for (u32 id = 0; id < kProfileTableEntries; ++id) {
        const fBase_c* actor = actor_list_find_class_count(static_cast<u16>(id)).actor;
        if (!actor) continue;
        const u32* table = static_cast<const u32*>(word_ptr(actor->seat));
        if (!table) {
            std::printf("[vt] id %3u %-24s NO VTABLE\n", id, actor_class_name(id));
            continue;
        }
        std::printf("[vt] id %3u %-28s vt %p", id, actor_class_name(id), static_cast<const void*>(table));
        std::snprintf(subject, sizeof subject, "id %u", id);
        if (print_table(subject, table, table_words(actor))) ++bad;
    }
    std::fflush(stdout);
    return bad;
}

void vt_audit() {
    // Read on the first call and kept. With 3, calls one and two only count, the third runs the
    // audit and later ones return.
    static const long target = switch_number("VORNAX_VT_AUDIT", 0);
    static long calls = 0;
    if (target <= 0) return;
    if (++calls != target) return;
    vt_audit_run();
}

void FsArchive_SetUserCallback(FsArchive* archive, FsUserCallback* callback, u32 mask) {
    if (!archive) return;
    // Procedure and mask are stored as a pair: a callback with mask 0 clears both.
    const bool whole = callback && mask;
    archive->proc = whole ? callback : nullptr;
    archive->proc_mask = whole ? mask : 0;
}

void RunOnce_SystemInit(s32 dma_channel) {
    static bool done = false;
    if (done) return;
    // Set before the set-up runs, so a call made from within it returns at once.
    done = true;
    fs_rom_archive_init(dma_channel);
}
