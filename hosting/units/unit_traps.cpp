/*
 * Handles calls that land on a vtable slot with no hosted body, and reports rows and classes that
 * were seated wrongly. The trap for a named word prints a line, formats a reason into the caller's
 * buffer and quarantines the actor with it. The compiler destructor slot, members out of order and
 * the process trap abort the whole process instead, while a class without a seated table is only
 * reported.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosting/units/hosting_unit.h"
#include "hosting/units/process_unit.h"

namespace unit_detail {

namespace {

// The words the units' rows name, each with its own two lines: (slot, id,
// class name).
constexpr WordTrapLines kWordLines[] = {
    {"Seaweed", "UNHOSTED: Seaweed vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted Seaweed vtable slot %d on id %u %s"},
    {"ov002g200", "UNHOSTED: ov002g200 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov002g200 vtable slot %d on id %u %s"},
    {"ov012", "UNHOSTED: ov012 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov012 vtable slot %d on id %u %s"},
    {"ov013", "UNHOSTED: ov013 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov013 vtable slot %d on id %u %s"},
    {"ov029", "UNHOSTED: ov029 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov029 vtable slot %d on id %u %s"},
    {"ov044", "UNHOSTED: ov044 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov044 vtable slot %d on id %u %s"},
    {"ov058", "UNHOSTED: ov058 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov058 vtable slot %d on id %u %s"},
    {"ov085", "UNHOSTED: ov085 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov085 vtable slot %d on id %u %s"},
    {"ov017", "UNHOSTED: ov017 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov017 vtable slot %d on id %u %s"},
    {"ov019", "UNHOSTED: ov019 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov019 vtable slot %d on id %u %s"},
    {"ov022", "UNHOSTED: ov022 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov022 vtable slot %d on id %u %s"},
    {"ov023", "UNHOSTED: ov023 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov023 vtable slot %d on id %u %s"},
    {"ov024", "UNHOSTED: ov024 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov024 vtable slot %d on id %u %s"},
    {"ov025", "UNHOSTED: ov025 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov025 vtable slot %d on id %u %s"},
    {"ov092", "UNHOSTED: ov092 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov092 vtable slot %d on id %u %s"},
    {"ov094", "UNHOSTED: ov094 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov094 vtable slot %d on id %u %s"},
    {"ov096", "UNHOSTED: ov096 vtable slot %d is not hosted (actor id %u %s)\n",
     "unhosted ov096 vtable slot %d on id %u %s"},
};

}  // namespace

// The span views a constant array with static storage, so it stays valid for the whole run.
std::span<const WordTrapLines> word_trap_lines() { return kWordLines; }

// `reason` is the caller's buffer and must hold at least 128 bytes; longer text is cut and still
// terminated. A null object is reported under id 0.
void word_trap(void* object, int slot, const char* word, char* reason) {
    const u32 id = object ? process_profile_id(object) : 0;
    const char* name = actor_class_name(id);
    for (const WordTrapLines& own : kWordLines) {
        if (std::strcmp(own.word, word) != 0) continue;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format comes from the table, so each row's two lines must take slot, id and name in
        // that order as %d, %u and %s.
        std::fprintf(stderr, own.line, slot, id, name);
        std::snprintf(reason, 128, own.reason, slot, id, name);
#pragma GCC diagnostic pop
        // Nothing after this call leaves the loop: the function counts on the quarantine not
        // returning, or the general lines below would run as well.
        actor_quarantine_msg(object, reason);
    }
    // A word without a row gets the same wording with the word filled in: "ov001", slot 7 and id 5
    // start "UNHOSTED: ov001 vtable slot 7".
    std::fprintf(stderr, "UNHOSTED: %s vtable slot %d is not hosted (actor id %u %s)\n", word, slot, id, name);
    std::snprintf(reason, 128, "unhosted %s vtable slot %d on id %u %s", word, slot, id, name);
    actor_quarantine_msg(object, reason);
}

void compiled_slot17(void* object) {
    std::fprintf(stderr, "ACTORPORT TRAP: a COMPILER vtable destructor slot was dispatched on %p\n", object);
    std::fflush(stderr);
    std::abort();
}

void census_then_trap(void* object) {
    // Counted before the trap, so the destruction is in the census even if the trap does not come
    // back.
    dtor_census_count(object);
    trap_detail::unhosted_slot(object, slot::CompleteDestructor::index);
}

}  // namespace unit_detail

namespace unit_detail {

// Returns to its caller, which has to do without the object; `told` is the caller's flag and
// limits the line to one.
void refuse_unseated(const char* name, bool* told) {
    if (*told) return;
    *told = true;
    std::fprintf(stderr, "  [spawn] the class of %s has no seated table (its seat builder never ran): none is made\n", name);
}

// Makes no comparison itself. For example, place 2, offset 8 and end 12 report a member that
// overlaps the one before it.
void members_out_of_order(const char* name, u32 place, u32 offset, u32 end, u32 size) {
    std::fprintf(stderr,
                 "FATAL: the hosting row of %s lists member %u at offset %u, before the end %u of the one before it "
                 "or past the record's %u bytes\n",
                 name, place, offset, end, size);
    std::fflush(stderr);
    std::abort();
}

}  // namespace unit_detail

void process_detail::named_trap(const char* word, int slot, const char* name) {
    std::fprintf(stderr, "FATAL: %s vtable slot %d (%s) is not hosted\n", word, slot, name);
    std::fflush(stderr);
    std::abort();
}
