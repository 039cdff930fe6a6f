// The quarantine's watchers: the list canary's numbering and node lines, the
// fader watch and the scene-tree canary, over records laid out as the
// framework's.
#include <cstring>

#include "hosting/actors/actor_services.h"
#include "hosting/actors/quarantine.h"
#include "platform/env.h"
#include "platform/low_arena.h"
#include "src/fader/fader.h"
#include "src/framework/process_list.h"
#include "src/player/player.h"
#include "tests/hosting/actors/actor_fixture.h"
#include "tests/support/fresh_process.h"

namespace {

using namespace actor_fixture;

// The records hold addresses as 32-bit words, so a pointer survives this cast only if it lies
// below 4 GiB. That is why the tests place their records with low_alloc.
u32 low(const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); }

// A list node: previous, next, owner, two priorities.
struct Node {
    u32 prev, next, owner;
    u16 priority, wanted;
};
// An actor with the heap block's size word 12 bytes before it.
struct Block {
    u32 header;
    u32 size;
    u32 pad[2];
    FakeActor actor;
};
// The size word is at offset 4 and alignas(16) puts the actor at 16, so 16 - 4 = 12. A field added
// before the actor would move the size word the canary prints.
static_assert(offsetof(Block, actor) - offsetof(Block, size) == 12);

void noop_step(void*) {}

TEST(ListCanary, NumbersTheNodesOfEachWalkAndReportsThem) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_LIST_CANARY", "");
        auto* blocks = static_cast<Block*>(low_alloc(3 * sizeof(Block)));
        auto* nodes = static_cast<Node*>(low_alloc(3 * sizeof(Node)));
        for (int i = 0; i < 3; ++i) {
            new (&blocks[i]) Block{};
            blocks[i].size = 0x100 + i;
            blocks[i].actor.class_id = static_cast<u16>(0x20 + i);
            blocks[i].actor.table = static_cast<u32>(reinterpret_cast<std::uintptr_t>(&noop_step));  // a readable word in the image
            nodes[i] = {0, 0, low(&blocks[i].actor), 0, 0};
        }
        blocks[2].actor.table = 0x40;  // no table
        // Links 0 to 1 and 1 to 2 in both directions. The first node keeps prev 0 and the last
        // keeps next 0, which mark the ends.
        for (int i = 0; i < 2; ++i) {
            nodes[i].next = low(&nodes[i + 1]);
            nodes[i + 1].prev = low(&nodes[i]);
        }
        // The game's walker steps the list: the canary sees the node it steps.
        static u32 list_head;
        // These are static because the step lambda below must convert to a plain function pointer
        // and so cannot capture locals.
        static int counter;
        static std::vector<int> numbers;
        list_head = low(&nodes[0]);
        // A starting value no walk would give, so the zeros expected below can only come from the
        // canary restarting the count at the list's head.
        counter = 77;
        struct Walked {
            u32 head, tail, step;
            s32 owner_offset;
        };
        // Stands in for the ProcessList that ForEach receives, so the order and width of its
        // fields must match what the walker reads.
        auto* list = static_cast<Walked*>(low_alloc(sizeof(Walked)));
        ProcessStepRoutine* step = [](void* actor) -> s32 {
            process_list_canary(noop_step, actor, &list_head, &counter);
            // The canary has already advanced the counter when it returns, so the node just
            // stepped is counter - 1: the first node of a walk leaves 1 and is recorded as 0.
            numbers.push_back(counter - 1);
            return 1;
        };
        *list = {low(&nodes[0]), low(&nodes[2]), low(reinterpret_cast<const void*>(step)), 0};
        StreamCapture out(stdout);
        // Four walks cover both regimes: the first two print every node, while the third and
        // fourth print only node 2, whose table word is 0x40.
        for (int walk = 0; walk < 4; ++walk) ProcessList::ForEach(reinterpret_cast<ProcessList*>(list));
        const std::vector<int> want = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
        c.expect(numbers == want, "each walk numbers its nodes from 0");
        const std::string text = out.text();
        char line[200];
        std::snprintf(line, sizeof line, "[lcanary] walk 1 node  0 %p owner %p id 0x20 first %08x size 0100\n",
                      static_cast<void*>(&nodes[0]), static_cast<void*>(&blocks[0].actor), blocks[0].actor.table);
        c.contains(text, line, "walk 1, node 0");
        std::snprintf(line, sizeof line, "[lcanary] walk 4 node  2 %p owner %p id 0x22 first 00000040 size 0102   <-- NO TABLE\n",
                      static_cast<void*>(&nodes[2]), static_cast<void*>(&blocks[2].actor));
        c.contains(text, line, "a node without a table is printed on every walk");
        c.expect(text.find("[lcanary] walk 3 node  0") == std::string::npos, "from the third walk nodes with a table are quiet");
        c.contains(text, "[lcanary] walk 2 node  1", "the second walk still prints every node");
    });
}

TEST(FaderWatch, ChangesOfTheFaderOrItsTableAreReported) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_FADER_WATCH", "");
        auto* fader = static_cast<u32*>(low_alloc(32));
        // Six words 0x100 to 0x105. The first serves as the table pointer, and all six appear in
        // the words[...] part of the first expected line.
        for (u32 i = 0; i < 6; ++i) fader[i] = 0x100 + i;
        FakeActor& actor = *low_new<FakeActor>();
        actor.serial = 0x00050000 | 7;  // the id word is the serial id's low half
        StderrCapture err;
        fader_words().current = low(fader);  // the game's current fader word
        fader_watch(&actor);
        // Only the table word changes while the current fader stays the same, which gives the VPTR
        // CHANGED line instead of a second "set fader" line.
        fader[0] = 0x200;
        fader_watch(&actor);
        fader_watch(&actor);  // nothing changed: no line
        fader[0] = 0;
        // A player record in a state of its own.
        auto* player = static_cast<Player*>(low_alloc(sizeof(Player)));
        std::memset(static_cast<void*>(player), 0, sizeof(Player));
        // Only the address of these cells matters: it is the player-state value expected in the
        // last line.
        static u32 state_cells[3];
        player->mCurrentState = reinterpret_cast<Player::State*>(state_cells);
        // With no current fader the watch reports the switch to nil, and the zero just stored in
        // the old fader's first word gets no line of its own.
        fader_words().current = 0;
        fader_watch(player);
        char want[400];
        std::snprintf(want, sizeof want,
                      "[fwatch] actor %p (id 7) set fader %p vptr 0x100  words[00000100 00000101 00000102 00000103 00000104 00000105]\n"
                      "[fwatch] fader %p VPTR CHANGED 0x100 -> 0x200 after actor %p (id 7)\n"
                      "[fwatch] actor %p (id 0) set fader (nil) vptr (nil)  player-state %p  <-- NULL VPTR\n",
                      static_cast<void*>(&actor), static_cast<void*>(fader), static_cast<void*>(fader),
                      static_cast<void*>(&actor), static_cast<void*>(player), static_cast<void*>(state_cells));
        // Comparing the whole text also proves the silence of the third call: four calls, three
        // lines.
        c.eq(err.text(), std::string(want), "the lines");
    });
}

// A scene tree of processes: each tree node lies inside its process at +0x14.
struct Process {
    u8 head[0x14];
    u32 parent, child, prev, next, owner;
};

TEST(SceneCanary, ACleanTreeAndANodeWhoseOwnerDoesNotPointBack) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_SCENE_CANARY", "");
        // root -> a, b; a -> a1
        auto* p = static_cast<Process*>(low_alloc(4 * sizeof(Process)));
        Process &root = p[0], &a = p[1], &b = p[2], &a1 = p[3];
        // Tree links hold the address of the embedded node, 0x14 into the process, while owner
        // holds the address of the process itself. Mixing the two would make a sound tree look
        // broken.
        auto node = [](Process& x) { return low(&x.parent); };
        root = {{}, 0, node(a), 0, 0, low(&root)};
        a = {{}, node(root), node(a1), 0, node(b), low(&a)};
        b = {{}, node(root), 0, node(a), 0, low(&b)};
        a1 = {{}, node(a), 0, 0, 0, low(&a1)};
        ProcessManager::SceneTree()->root = reinterpret_cast<ProcessTreeNode*>(&root.parent);
        StreamCapture out(stdout);
        scene_canary("boot");
        b.owner = low(&a);  // b's node names a as its owner
        scene_canary("after");
        char broken[160];
        // The skew is the node's address minus its owner's. A sound node gives 20 (0x14); here b
        // lies one 40-byte Process after a, so the line shows 40 + 20 = 60.
        std::snprintf(broken, sizeof broken, "[canary] after: node=%p owner=%p (skew %d)\n", static_cast<void*>(&b.parent),
                      static_cast<void*>(&a), static_cast<int>(reinterpret_cast<u8*>(&b.parent) - reinterpret_cast<u8*>(&a)));
        // The exact match also shows that a walk which finds a bad node prints no "clean" line.
        c.eq(out.text(), std::string("[canary] boot: clean (4 nodes)\n") + broken, "the lines");
    });
}

}  // namespace
