// The quarantine's watchers around the process lists: the list canary (node
// numbering and the node report), the fader watch and the scene-tree canary.
#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/actors/actor_record.h"
#include "hosting/actors/actor_services.h"
#include "hosting/actors/quarantine.h"
#include "platform/call_stack.h"

namespace {

// The switch is looked up on the first call only, so setting it later in the run changes nothing.
bool list_canary_on() {
    static const bool on = switch_present("VORNAX_LIST_CANARY");
    return on;
}

// Goes up at each node numbered 0 while the canary is on, so it counts walks of single lists, not
// frames.
int g_walks = 0;

// The node report of the list canary: its owner (third word), the owner's class
// id, table word and the heap block's size word before it.
void report_node(void* node, int number) {
    if (!node || !memory_readable(node, kListNodeBytes)) return;
    void* owner = word_as_pointer(record_read<u32>(node, kListNodeOwnerOffset));
    u32 id = 0, first = 0, size = 0;
    bool first_readable = false;
    if (owner && memory_readable(owner, kActorReadableBytes)) {
        first = record_read<u32>(owner, 0);
        id = record_read<u16>(owner, kActorClassIdOffset);
        first_readable = true;
    }
    const auto* before = static_cast<const u8*>(owner) - kHeapBlockSizeOffset;
    if (owner && memory_readable(before, 4)) size = record_read<u32>(before, 0);
    // A believable table word lies at or above the program image and can itself be read; a null or
    // overwritten record normally fails one of the two.
    const bool table_ok = first_readable && first >= program_image_base() && memory_readable(word_as_pointer(first), 4);
    // Walks 1 and 2 print every readable node as a baseline; from walk 3 on only nodes without a
    // believable table are printed.
    if (g_walks >= 3 && table_ok) return;
    std::printf("[lcanary] walk %d node %2d %p owner %p id 0x%x first %08x size %04x%s\n", g_walks, number, node, owner,
                id, first, size, table_ok ? "" : "   <-- NO TABLE");
}

struct FaderSeen {
    void* fader = nullptr;
    u32 vptr = 0;
};
// Starts out null, so the first fader that appears is reported as a change.
FaderSeen g_fader;

}  // namespace

int process_list_canary(ProcessStep* step, void* actor, void* list_head, int* node_counter) {
    void* node = process_walker_current_node();
    // The list is the framework's own object: its first word is its first node.
    void* first = list_head ? word_as_pointer(record_read<u32>(list_head, 0)) : nullptr;
    // A null node never restarts the numbering, even when the list is empty and its first word is
    // null too.
    if (node && node == first) *node_counter = 0;
    const int number = (*node_counter)++;
    if (list_canary_on()) {
        if (number == 0) ++g_walks;
        // Reported before the step, so the line shows the record as the step will find it.
        report_node(node, number);
    }
    const int result = process_call_guarded(step, actor);
    // Runs even when the step was skipped. A change made between two steps is therefore put down
    // to the next actor that comes through here.
    fader_watch(actor);
    return result;
}

void fader_watch(void* actor) {
    static const bool on = switch_present("VORNAX_FADER_WATCH");
    if (!on) return;
    void* fader = game_current_fader();
    const u32 vptr = fader && memory_readable(fader, 4) ? record_read<u32>(fader, 0) : 0;
    // This is the low half of the serial id, not the class id that the node report prints; an
    // unreadable actor gives 0.
    const u32 id = actor && memory_readable(actor, kActorReadableBytes) ? record_read<u16>(actor, kActorIdWordOffset) : 0;
    if (fader == g_fader.fader) {
        if (vptr != g_fader.vptr)
            std::fprintf(stderr, "[fwatch] fader %p VPTR CHANGED %p -> %p after actor %p (id %u)\n", fader,
                         word_as_pointer(g_fader.vptr), word_as_pointer(vptr), actor, id);
    } else {
        std::fprintf(stderr, "[fwatch] actor %p (id %u) set fader %p vptr %p", actor, id, fader, word_as_pointer(vptr));
        if (fader && memory_readable(fader, 24)) {
            u32 w[6];
            for (u32 k = 0; k < 6; ++k) w[k] = record_read<u32>(fader, 4 * k);
            std::fprintf(stderr, "  words[%08x %08x %08x %08x %08x %08x]", w[0], w[1], w[2], w[3], w[4], w[5]);
        }
        if (actor && id == 0) std::fprintf(stderr, "  player-state %p", player_state_of(actor));
        // The mark also appears when the fader was merely cleared, since a null or unreadable
        // fader reads as table word 0.
        std::fprintf(stderr, "%s\n", vptr == 0 ? "  <-- NULL VPTR" : "");
    }
    g_fader.fader = fader;
    g_fader.vptr = vptr;
}

void scene_canary(const char* label) {
    static const bool on = switch_present("VORNAX_SCENE_CANARY");
    if (!on) return;
    // Bounds the walk, so that links forming a loop cannot hang the frame.
    constexpr int kMostNodes = 4000;
    const auto word_at = [](const void* node, u32 offset) { return word_as_pointer(record_read<u32>(node, offset)); };
    int nodes = 0;
    // Depth first: a node, its children, then its next sibling.
    for (void* node = process_scene_tree_head(); node && nodes < kMostNodes; ++nodes) {
        void* owner = memory_readable(node, kTreeNodeBytes) ? word_at(node, kTreeNodeOwner) : nullptr;
        // The tree node sits inside its owner's record at 0x14: an owner at 0x1000 must have its
        // node at 0x1014, a skew of 20. An unreadable node counts as having no owner, and the walk
        // stops there because its links cannot be relied on.
        if (!owner || static_cast<u8*>(owner) + kActorTreeNodeOffset != node) {
            std::printf("[canary] %s: node=%p owner=%p (skew %d)\n", label, node, owner,
                        static_cast<int>(static_cast<u8*>(node) - static_cast<u8*>(owner)));
            return;
        }
        void* next = word_at(node, kTreeNodeChild);
        // Without a child, climb until some level has a next sibling. If A has children B and C
        // and a sibling D, then C has neither child nor sibling, so the climb goes to A and on to
        // D. Running out of parents leaves next null and ends the walk.
        for (void* up = node; !next && up;) {
            next = word_at(up, kTreeNodeNext);
            if (!next) {
                up = word_at(up, kTreeNodeParent);
                if (up && !memory_readable(up, kTreeNodeBytes)) break;
            }
        }
        node = next;
    }
    std::printf("[canary] %s: clean (%d nodes)\n", label, nodes);
}
