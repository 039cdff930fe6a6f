/*
 * Holds the code that runs when a table slot without a host body is dispatched, and the checks
 * that particle and billboard words are host entries. The trap_detail functions take the object
 * and slot number and end in one of three ways: a fatal report, a quarantine, or a logged line
 * after which the caller carries on unless VORNAX_FAULTS_FATAL is set. The player and process
 * traps first store the slot in a shared word, because their reports read it from there instead of
 * taking it as an argument.
 */
#include "hosting/seats/traps.h"

#include <cstdio>
#include <cstdlib>

#include "hosting/seats/census.h"
#include "hosting/seats/seat_services.h"
#include "platform/env.h"
#include "platform/fatal.h"

// Indexed by slot number, so the order must match the actor slots in slots.h. The player report
// looks up 0 to 30 only and never reaches the last entry.
const char* const SlotNameTable[32] = {
    "InitResources",  "BeforeInitResources",
    "AfterInitResources",       "CleanupResources",
    "BeforeCleanupResources",   "AfterCleanupResources",
    "Behavior",                 "BeforeBehavior",
    "AfterBehavior",            "Render",
    "BeforeRender",             "AfterRender",
    "OnPendingDestroy",         "Virtual34",
    "Virtual38",                "OnHeapCreated",
    "~Player (D1)",             "~Player (D0)",
    "OnDinnetTryEat",           "OnTurnIntoEgg",
    "Virtual50",                "OnGroundPounded",
    "OnAttacked1",              "OnAttacked2",
    "OnKicked",                 "OnPushed",
    "OnHitByCannonBlastedChar", "OnHitByMegaChar",
    "OnHitFromUnderneath",      "OnAimedAtWithEgg",
    "OnAimedAtWithEggReturnVec", "",
};

// Indexed by process slot 0 to 17; the last two entries are the complete and deleting destructors.
const char* const ProcessSlotNameTable[18] = {
    "InitResources", "BeforeInitResources", "AfterInitResources", "CleanupResources", "BeforeCleanupResources",
    "AfterCleanupResources", "Behavior", "BeforeBehavior", "AfterBehavior", "Render", "BeforeRender",
    "AfterRender", "OnPendingDestroy", "Virtual34", "Virtual38", "OnHeapCreated", "~D1", "~D0",
};

namespace {

// Both words hold -1 until a trap stores its slot, which the reports print as an unrecorded slot.
s32 g_player_last_slot = -1;
s32 g_process_last_slot = -1;
// The reason handed to the quarantine; rewritten by every quarantining trap.
char g_reason[128];

// A null object gives id 0, so a report can still be printed for it.
u32 id_of(const void* object) { return object ? process_profile_id(object) : 0; }

// The quarantining report: the line, then the reason to the quarantine.
[[noreturn]] void quarantine_report(void* object, int slot, bool base_table) {
    // The id, name, phase and step are gathered first because control does not come back from the
    // quarantine call at the end.
    const u32 id = id_of(object);
    const char* name = actor_class_name(id);
    const int phase = static_cast<int>(process_phase());
    const int step = spawn_step();
    if (base_table) {
        std::fprintf(stderr,
                     "UNHOSTED: a dBgActor_c base-table slot dispatched (actor id %u %s, phase %d, spawn step %d)\n",
                     id, name, phase, step);
        // The base-table case gives up the slot number here, so its reason reads "unhosted vtable
        // slot -1 on id ...".
        slot = -1;
    } else {
        std::fprintf(stderr, "UNHOSTED: vtable slot %d is not hosted (actor id %u %s, phase %d, spawn step %d)\n",
                     slot, id, name, phase, step);
    }
    // The text goes into a static buffer, which stays valid after this frame is gone; snprintf
    // cuts it at 127 characters.
    std::snprintf(g_reason, sizeof g_reason, "unhosted vtable slot %d on id %u %s", slot, id, name);
    actor_quarantine_msg(object, g_reason);
}

// The tolerant traps' end: flush, then exit 3 under VORNAX_FAULTS_FATAL.
void tolerant_end() {
    std::fflush(stderr);
    // Without the variable this returns, and so does the trap that called it, so the game goes on
    // past the unhosted slot.
    if (env_present("VORNAX_FAULTS_FATAL")) std::exit(3);
}

}  // namespace

// A table whose every slot is the trap Trap of its slot, made at the first call.
template <class Table, template <class> class Trap> const Table& trap_table() {
    // One table exists per Table and Trap pair; later calls return the same object, so its address
    // is stable.
    static const Table table = [] {
        Table t;
        seat_fill_all<Trap>(t);
        return t;
    }();
    return table;
}

const ActorSeat& player_slot_trap_table() { return trap_table<ActorSeat, trap_detail::PlayerSlot>(); }

const ProcessSeat& process_slot_trap_table() { return trap_table<ProcessSeat, trap_detail::ProcessSlot>(); }

s32& player_last_trapped_slot() { return g_player_last_slot; }
s32& process_last_trapped_slot() { return g_process_last_slot; }

void player_slot_trap_report(void*) {
    const s32 slot = g_player_last_slot;
    // The range test keeps the starting -1, or any slot the table has no name for, from indexing
    // outside it.
    const char* name = slot >= 0 && slot <= 30 ? SlotNameTable[slot] : kUnrecordedSlotText;
    fatal("FATAL: Player vtable slot %d (%s) is not hosted\n", static_cast<int>(slot), name);
}

void process_slot_trap_report(void* object) {
    const s32 slot = g_process_last_slot;
    const char* name = slot >= 0 && slot <= 17 ? ProcessSlotNameTable[slot] : kUnrecordedSlotText;
    fatal("FATAL: %s vtable slot %d (%s) is not hosted\n", actor_class_name(id_of(object)), static_cast<int>(slot), name);
}

namespace trap_detail {

void player_slot(void* object, int slot) {
    // Must come before the report, which takes no slot argument and would otherwise name the
    // previous trap's slot, or -1.
    g_player_last_slot = slot;
    player_slot_trap_report(object);
}

void process_slot(void* object, int slot) {
    g_process_last_slot = slot;
    process_slot_trap_report(object);
}

void arrow_sign_slot(void*, int slot) { fatal("FATAL: ArrowSignRight vtable slot %d trap\n", slot); }

void unhosted_slot(void* object, int slot) { quarantine_report(object, slot, false); }

void base_table_dispatch(void* object, int slot) { quarantine_report(object, slot, true); }

void dbgactor_base_dtor(void* object, int slot) {
    // Counted first, since the quarantine does not return.
    dtor_census_count(object);
    quarantine_report(object, slot, true);
}

// One of the tolerant traps: a slot without a text of its own, such as 5, is logged with the
// unrecorded text, and the call then returns unless faults are fatal.
void base_slot(void* object, int slot) {
    const char* text = base_slot_trap_text(slot);
    std::fprintf(stderr, "  UNHOSTED: ov002 base-table slot %d is not hosted (%s, object %p)\n", slot,
                 text ? text : kUnrecordedSlotText, object);
    tolerant_end();
}

void type_info_slot(void*, int) {
    std::fprintf(stderr, "  UNHOSTED: %s\n",
                 "_ZTVSt9type_info slot 1, _ZNSt9type_infoD0Ev -- an .exceptix census row, not this lane's to seat");
    tolerant_end();
}

}  // namespace trap_detail

// Returns null for a slot with no special reason; the caller must substitute its own text before
// printing.
const char* base_slot_trap_text(int slot) {
    switch (slot) {
    case 0: return "abstract base InitResources, ROM word is zero";
    case 3: return "abstract base CleanupResources, ROM word is zero";
    case 6: return "abstract base Behavior, ROM word is zero";
    case 13: return "fBase_c::Virtual34, not linked";
    case 14: return "fBase_c::Virtual38, not linked";
    default: return nullptr;
    }
}

void bird_state2_trap(void*) { fatal("FATAL: Bird state 2 (ov009 0x0211145c) is an asm hatch, not C -- no host body exists\n"); }

// Needs no return value because the quarantine call does not return; it passes a null reason, so
// the line printed here is the only explanation given.
s32 player_slot28_refusal(void* player, Player*) {
    std::fputs("UNHOSTED: Player vtable slot 28 (OnHitFromUnderneath) is not hosted -- two call sites, two conventions\n",
               stderr);
    actor_quarantine_msg(player, nullptr);
}

namespace {

void check_particle_tables(const u32* const tables[13]) {
    for (u32 i = 0; i < 13; ++i) {
        // Used only in the messages: table 2 is reported as 0x0208F3C4, while the words tested
        // come from tables[i].
        const u32 address = 0x0208F3A4u + 16 * i;
        for (int w = 0; w < 2; ++w) {
            const u32 word = tables[i][w];
            // Zero is tested apart from other bad words, so that a slot never filled reads
            // differently from one still holding an image address.
            if (word == 0) fatal("FATAL: particle vtable %08x slot %d is null -- nothing seated it\n", address, w);
            if (!seat_word_is_host_entry(word))
                fatal("FATAL: particle vtable %08x slot %d holds a QV address %08x, not a host pointer\n", address, w, word);
        }
    }
}

void check_billboard_words(const u32* billboard, u32 billboard_address) {
    // Only words 2 to 5 are tested, reported at byte offsets 8 to 20 from the table's address; a
    // zero word gets no message of its own here.
    for (u32 w = 2; w <= 5; ++w)
        if (!seat_word_is_host_entry(billboard[w]))
            fatal("FATAL: billboard dispatch word %08x holds %08x, not a host pointer\n", billboard_address + 4 * w, billboard[w]);
}

}  // namespace

void particle_seat_check_words(const u32* const tables[13], const u32* billboard, u32 billboard_address) {
    check_particle_tables(tables);
    check_billboard_words(billboard, billboard_address);
}

void particle_seat_check() {
    // An image that holds no particle tables (its data is not hosted in this
    // build) has no seated words to prove; the tables are proved before the
    // billboard words are asked for.
    const u32* tables[13];
    // A single missing table ends the whole check, even when earlier ones were found, so
    // check_particle_tables never sees a null pointer.
    for (int i = 0; i < 13; ++i)
        if (!(tables[i] = image_particle_table(i))) return;
    check_particle_tables(tables);
    const u32* billboard = image_billboard_handler_table();
    // By now the particle tables have been checked; a missing billboard table skips only its own
    // words.
    if (!billboard) return;
    check_billboard_words(billboard, image_billboard_handler_address());
}
