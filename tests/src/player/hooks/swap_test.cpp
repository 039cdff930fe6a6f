// The host's character swaps over a fixture cartridge and the game heap: the
// morph keeps health and resources and refuses a body without frames, the
// legacy swap keeps position, yaw and speeds and gives back what it takes
// again (a hundred of each leave the heap and every file reference as they
// were), a swap to the current character does nothing, the tag mode's
// conversion runs once per slot, and VORNAX_VS_CHARS is parsed with its four
// refusals and applied in versus mode at frame 90 only, once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "hal/cartridge/fs_catalogue.h"
#include "hosting/models/model_seats.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/texture/texture_cache.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/game_services.h"
#include "src/models/bmd.h"
#include "src/player/player.h"
#include "src/player/player_files.h"
#include "src/player/player_services.h"
#include "src/player/player_swap.h"
#include "src/player/player_table.h"
#include "src/versus/vs_tag.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/player_states.h"
#include "tests/support/player_tables.h"
#include "tests/support/synthetic_model.h"

void player_swap_character(void* player, int character);
// The frame loop's Player hooks of the game phase.
void player_host_hooks(int frame);

// ---- The game's data for the Player: records over the fixture's files ----

namespace {
TestPlayerFiles g_files;
SharedFilePtr g_anim_rows[4];  // row 0 of the animation table
SharedFilePtr g_still_anim;    // an animation without frames
// The animation file table: row 0 of the adventure and the versus row 68 name
// the same four files.
P32<SharedFilePtr> g_anim_table[kPlayerAnimTableEntries];
// Binds the animation table under its game name for one test at a time; SetUp binds it and
// TearDown clears it.
TestGameData g_swap_data;

// Brusk's file of row 0 is the one without frames, or his own again.
void brusk_still(bool on) { g_anim_table[kBrusk] = on ? &g_still_anim : &g_anim_rows[kBrusk]; }
}  // namespace

namespace {

// Bridge from the plain function pointer and void* that run_on_low_stack takes back to the
// std::function behind them.
int call_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}
// Runs a test body on a 256 KiB stack in low memory. The body is passed by address and captures
// the caller's locals by reference, so it has to finish before this returns. An ASSERT inside a
// body leaves that body alone, not the test around it.
void run_low(const std::function<void()>& body) {
    run_on_low_stack(256 * 1024, call_body, const_cast<std::function<void()>*>(&body));
}

// The 8 MiB game heap, built in place at the first call and shared by the whole suite. A failed
// allocation gives null, which SetUpTestSuite asserts against.
Heap* test_heap() {
    static Heap* const heap = [] {
        constexpr u32 kBytes = 8u << 20;
        void* block = low_alloc(kBytes, 32);
        return block ? static_cast<Heap*>(ExpandingHeap::CreateInPlace(block, kBytes)) : nullptr;
    }();
    return heap;
}

// The order is fixed: the fixture's records, the four animation rows, then the file without
// frames. Tests match an index here with the same index in ref_counts, so both must keep to it.
std::vector<SharedFilePtr*> all_records() {
    std::vector<SharedFilePtr*> out;
    for (SharedFilePtr* r : g_files.records()) out.push_back(r);
    for (SharedFilePtr& r : g_anim_rows) out.push_back(&r);
    out.push_back(&g_still_anim);
    return out;
}
// A snapshot by value, one count per record, so a reference moved from one file to another shows
// even where the sum stays the same.
std::vector<int> ref_counts() {
    std::vector<int> out;
    for (SharedFilePtr* r : all_records()) out.push_back(r->ref_count);
    return out;
}

struct PlayerBlock {
    alignas(8) u8 bytes[kPlayerBlockBytes];
};
// The one block all players of these tests are built in, so a test can have a single live player
// and must destroy it before making the next.
PlayerBlock g_block;

// Fixture for the swap tests. The suite mounts one cartridge and constructs the file records once;
// SetUp then puts the heap, player slots, mode and tag marks back to a known start for each test.
// A test builds its player with make and ends with destroy, both inside run_low, so that heap and
// reference counts can be compared around them.
class Swap : public testing::Test {
protected:
    static TempDir* root;
    static FixtureCart* cart;
    static void SetUpTestSuite() {
        ASSERT_TRUE(io_init());
        // The window is reserved at a fixed address and may already be mapped in this process;
        // then it is used as it stands.
        if (!range_is_mapped(kTexImageWindow, 0xA0000)) {
            ASSERT_TRUE(fixed_reserve(kTexImageWindow, 0xA0000, MemProt::ReadWrite));
        }
        ASSERT_NE(test_heap(), nullptr);
        model_table_seat();
        animated_model_tables_seat();
        shadow_model_table_seat();
        seat_model_tables();
        root = new TempDir;
        cart = new FixtureCart;
        cart->build({
            {"BUILDTIME", Bytes(40, '0')},
            {"player/model.bmd", synthetic_model::bmd()},
            {"player/anim.bca", synthetic_model::bca(8, 64, 0, 16)},
            {"player/still.bca", synthetic_model::bca(0, 0, 0, 0)},
        });
        // A position in this list is the file id the records below are constructed with: 1 the
        // model, 2 the animation, 3 the one without frames.
        cart->handles = {0, u16(cart->id_of("player/model.bmd")), u16(cart->id_of("player/anim.bca")),
                         u16(cart->id_of("player/still.bca"))};
        mount_fixture_cart(*cart, *root, HandleTable::FromCart);
        g_files.construct(1, 2);
        // Each character gets a record of its own although all four name file 2, so the reference
        // counts tell whose row was taken. Entry 68 + i points to the same record as entry i,
        // which lets the versus cases be counted like the adventure's.
        for (int i = 0; i < 4; ++i) {
            SharedFilePtr::Construct(&g_anim_rows[i], 2);
            g_anim_table[i] = g_anim_table[68 + i] = &g_anim_rows[i];
        }
        SharedFilePtr::Construct(&g_still_anim, 3);
    }
    void SetUp() override {
        // Both heap pointers go to the test heap before any player is made, so that what a player
        // takes shows in heap_total_free.
        Memory::defaultHeapPtr() = test_heap();
        Memory::gameHeapPtr() = test_heap();
        InitTexVramAllocators(0x80000, 0x18000);
        std::memset(&g_block, 0, sizeof g_block);
        // Empty slots make the frame hooks and tag conversions find just the player a test puts
        // there.
        for (int slot = 0; slot < kPlayerTableSlots; ++slot) game_player_actor_set(slot, nullptr);
        brusk_still(false);
        g_files.bind(g_swap_data);
        g_swap_data.bind("player.anim_files", g_anim_table);
        game_mode_set(0);
        pending_level().currentLevel = 1;
        *game_queued_swap() = -1;
        // The tag marks outlive a test; a mark left on a slot would make its next conversion do
        // nothing.
        VsTag_Reset();
    }
    void TearDown() override { g_swap_data.clear(); }
    // A live player of character `own` (player 0) with its resources.
    static Player* make(u32 own) {
        // Placement new into the static block: no heap block is taken for the Player itself.
        Player* p = new (&g_block) Player();
        // The character goes into the parameter twice, from bit 0 and from bit 3: Brusk, 2, gives
        // 2 | 16 = 18.
        p->param = own | own << 3;
        // What loading prints is caught and dropped, to keep it out of the test's own output.
        testing::internal::CaptureStderr();
        p->InitResources();
        testing::internal::GetCapturedStderr();
        return p;
    }
    // Resources go back first, while the object is still alive. The destructor is then called by
    // hand because the block is static and was never allocated with new.
    static void destroy(Player* p) {
        p->CleanupResources();
        p->~Player();
    }
};
TempDir* Swap::root = nullptr;
FixtureCart* Swap::cart = nullptr;

TEST_F(Swap, AHundredSwapsEachWayLeaveTheHeapAndEveryReferenceAsBefore) {
    struct Case {
        const char* what;
        bool legacy;
        int mode;
    };
    // Both kinds of swap run in both modes because versus reads the animation table from row 68
    // and the adventure from row 0.
    const Case cases[] = {
        {"morphs in the adventure", false, 0},
        {"legacy swaps in the adventure", true, 0},
        {"morphs in versus", false, 1},
        {"legacy swaps in versus", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_low([&] {
            game_mode_set(c.mode);
            // Two levels are kept: the heap without a player, and below it the heap with one
            // loaded. The swaps must return to the second, destroy to the first.
            const u32 free_before = heap_total_free(test_heap());
            Player* p = make(kPello);
            const u32 free_loaded = heap_total_free(test_heap());
            const std::vector<int> refs_loaded = ref_counts();
            testing::internal::CaptureStderr();
            // Starting at 1 gives the order 1, 2, 3, 0, so each step goes to a character other
            // than the current one and none is skipped as a swap to itself. 100 % 4 is 0, which
            // ends on Pello.
            for (int i = 1; i <= 100; ++i) {
                const u32 to = u32(i % 4);
                if (c.legacy) {
                    player_set_character(p, to);
                    EXPECT_EQ(p->mCharacter, to) << i;
                } else {
                    // A refused morph would leave the player on the old character and spoil the
                    // steps after it, so the body stops here.
                    ASSERT_EQ(player_morph_character(p, to), kMorphDone) << i;
                    EXPECT_EQ(p->CurrentCharacter(), to) << i;
                    EXPECT_EQ(p->mBodyChar, to) << i;
                }
            }
            testing::internal::GetCapturedStderr();
            // The swaps ended on character 0, where the player began.
            EXPECT_EQ(heap_total_free(test_heap()), free_loaded) << "no block kept or lost";
            // Compared record by record: the player is Pello again, so his row must be held as at
            // the start and the other rows given back.
            EXPECT_EQ(ref_counts(), refs_loaded) << "every reference as before";
            destroy(p);
            EXPECT_EQ(heap_total_free(test_heap()), free_before) << "every block back";
            int held = 0;
            for (SharedFilePtr* r : all_records()) held += r->ref_count;
            EXPECT_EQ(held, 0) << "every reference back";
        });
    }
}

TEST_F(Swap, TheMorphKeepsHealthAndClearsTheQueuedSwap) {
    run_low([] {
        Player* p = make(kPello);
        *game_player_health(0) = 0x0300;
        *game_queued_swap() = 2;
        // The immediate change behind the morph fills the health up, as its own test below shows;
        // 0x0300 survives because the morph keeps the old value.
        EXPECT_EQ(player_morph_character(p, kGarro), kMorphDone);
        EXPECT_EQ(*game_player_health(0), 0x0300);
        // -1 means that no swap is queued, the same value SetUp starts from.
        EXPECT_EQ(*game_queued_swap(), -1);
        EXPECT_EQ(p->mCharacter, kGarro);
        EXPECT_EQ(*game_player_character_entry(0), kGarro);
        EXPECT_EQ(p->mChangePhase, 0);
        destroy(p);
    });
}

TEST_F(Swap, ABodyWithoutFramesRefusesTheMorphAndChangesNothing) {
    run_low([] {
        Player* p = make(kPello);
        // Switched after the player was made: Pello has loaded normally, and just the target of
        // the morph lacks frames.
        brusk_still(true);
        *game_player_health(0) = 0x0500;
        *game_queued_swap() = 1;
        const u32 free_before = heap_total_free(test_heap());
        const std::vector<int> refs = ref_counts();
        testing::internal::CaptureStderr();
        EXPECT_EQ(player_morph_character(p, kBrusk), kMorphNoAnimation);
        const std::string err = testing::internal::GetCapturedStderr();
        // The text is matched up to the file number, which is left open. Character 2 is Brusk, and
        // base 0 is the adventure's row.
        EXPECT_NE(err.find("[chr] character 2 came out with no playable body animation (anim base 0, file "),
                  std::string::npos)
            << err;
        EXPECT_EQ(p->CurrentCharacter(), kPello);
        EXPECT_EQ(p->mCharacter, kPello);
        EXPECT_EQ(*game_player_health(0), 0x0500);
        // A refusal leaves the queued swap standing, whereas a morph that succeeds sets it back to
        // -1.
        EXPECT_EQ(*game_queued_swap(), 1);
        EXPECT_EQ(heap_total_free(test_heap()), free_before);
        EXPECT_EQ(ref_counts(), refs);
        // The swap entry takes no legacy swap instead.
        testing::internal::CaptureStderr();
        player_swap_character(p, kBrusk);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(p->mCharacter, kPello);
        brusk_still(false);
        destroy(p);
    });
}

// The Player's immediate change, as the morph runs it: the character becomes
// the own and the current one with its row file in place of the old one's,
// full health, no change running and no cap model taken; the current and own
// character, or one above 3, changes nothing.
TEST_F(Swap, TheImmediateChangeMakesTheCharacterOwnAndCurrentWithFullHealth) {
    struct Case {
        const char* what;
        u8 to;
        bool changes;
    };
    const Case cases[] = {
        {"to Garro", kGarro, true},
        {"to Brusk", kBrusk, true},
        {"to Dinnet", kDinnet, true},
        {"to the current and own character", kPello, false},
        {"to a fifth character", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_low([&] {
            Player* p = make(kPello);
            *game_player_health(0) = 0x0300;
            // The old body's pointer is taken before the change, because its frame is set as the
            // mark that the new body must carry on.
            ModelAnim* old_body = p->mBodyModels[kPello].get();
            ASSERT_NE(old_body, nullptr);
            // Frames are Fix12: 5 << 12 is frame 5. A new body that started over would stand at 0.
            old_body->anim.frame = 5 << 12;
            const u32 free_before = heap_total_free(test_heap());
            std::vector<int> refs = ref_counts();
            p->ChangeCharacterNow(c.to);
            EXPECT_EQ(heap_total_free(test_heap()), free_before) << "nothing built or freed";
            if (c.changes) {
                EXPECT_EQ(p->CurrentCharacter(), c.to);
                EXPECT_EQ(p->mCharacter, c.to);
                EXPECT_EQ(*game_player_character_entry(0), c.to);
                EXPECT_EQ(*game_player_health(0), kPlayerFullHealth);
                EXPECT_EQ(p->mChangePhase, 0);
                // The target's body is already there before the change; the unchanged heap above
                // shows that none was built for it.
                const ModelAnim* new_body = p->mBodyModels[c.to].get();
                EXPECT_EQ(new_body->bca.get(), g_anim_rows[c.to].data.get()) << "the new body plays its row file";
                EXPECT_EQ(new_body->anim.frame, 5 << 12) << "and goes on with the old body's motion";
                // Only the two row files' references moved.
                const std::vector<int> after = ref_counts();
                for (size_t i = 0; i < refs.size(); ++i) {
                    const SharedFilePtr* r = all_records()[i];
                    // One reference leaves Pello's row and one goes to the target's. For Brusk
                    // that is -1 at row 0, +1 at row 2 and 0 at every other record.
                    const int moved = r == &g_anim_rows[kPello] ? -1 : r == &g_anim_rows[c.to] ? 1 : 0;
                    EXPECT_EQ(after[i], refs[i] + moved) << "record " << i;
                }
            } else {
                EXPECT_EQ(p->CurrentCharacter(), kPello);
                EXPECT_EQ(p->mCharacter, kPello);
                // The refused change does not even refill the health, so a call for the current
                // character cannot serve as a heal.
                EXPECT_EQ(*game_player_health(0), 0x0300);
                EXPECT_EQ(ref_counts(), refs);
            }
            destroy(p);
        });
    }
}

// A cap's change (the game's own, through the phases) takes only the cap
// model of the borrowed character, once however often it is borrowed; the
// player's models and files are not taken again.
TEST_F(Swap, ACapChangeTakesOnlyTheBorrowedCapModelOnce) {
    run_low([] {
        const u32 free_empty = heap_total_free(test_heap());
        Player* p = make(kPello);
        const u32 free_loaded = heap_total_free(test_heap());
        u32 free_after_first = 0;
        const std::vector<int> refs = ref_counts();
        const std::vector<SharedFilePtr*> records = all_records();
        // Steps the change until its phase is back at 0. The limit of 200 steps turns a change
        // that never ends into a failure instead of a hang.
        auto finish = [p] {
            for (int i = 0; i < 200 && p->mChangePhase; ++i) p->UpdateCharacterChange();
            ASSERT_EQ(p->mChangePhase, 0);
        };
        // Three rounds of borrowing Garro's cap and going back. The first may load the cap model's
        // file; the other two must find it loaded.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            p->BeginCharacterChange(kGarro, Player::kChangeQuiet);
            finish();
            EXPECT_EQ(p->CurrentCharacter(), kGarro);
            p->BeginCharacterChange(kPello, Player::kChangeQuiet);
            finish();
            EXPECT_EQ(p->CurrentCharacter(), kPello);
            // The first borrow loads the cap model's file; nothing more is
            // taken by a later change.
            if (round == 0) free_after_first = heap_total_free(test_heap());
            // Less free memory than before the first borrow shows that the file stays loaded after
            // the player has changed back.
            EXPECT_LT(free_after_first, free_loaded) << "the cap model's file is loaded";
            EXPECT_EQ(heap_total_free(test_heap()), free_after_first) << "no model built again";
            const std::vector<int> after = ref_counts();
            for (size_t i = 0; i < refs.size(); ++i) {
                // The counts are compared with those from before the first round, so Garro's cap
                // model stands at one more in each round, not at one, two and three more. The
                // player's own character is not borrowed, so his cap model adds nothing.
                const int taken = records[i] == &g_files.capModels[kGarro] ? 1 : 0;
                EXPECT_EQ(after[i], refs[i] + taken) << "record " << i;
            }
        }
        destroy(p);
        EXPECT_EQ(heap_total_free(test_heap()), free_empty);
        int held = 0;
        for (SharedFilePtr* r : all_records()) held += r->ref_count;
        EXPECT_EQ(held, 0) << "every reference back, the cap model's too";
    });
}

TEST_F(Swap, TheLegacySwapKeepsPositionYawAndSpeeds) {
    run_low([] {
        Player* p = make(kPello);
        p->position = Vec3{100 * 4096, 20 * 4096, -300 * 4096};
        p->rotation[1] = 0x1234;
        p->horzSpeed = 7 * 4096;
        // Raw Fix12 values far below 1.0, each different, so that rounding or a mixed-up axis
        // would show.
        p->velocity = Vec3{1, 2, 3};
        testing::internal::CaptureStderr();
        player_set_character(p, kBrusk);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(p->mCharacter, kBrusk);
        EXPECT_EQ(p->position.x, 100 * 4096);
        EXPECT_EQ(p->position.z, -300 * 4096);
        EXPECT_EQ(p->rotation[1], 0x1234);
        EXPECT_EQ(p->horzSpeed, 7 * 4096);
        EXPECT_EQ(p->velocity.z, 3);
        destroy(p);
    });
}

TEST_F(Swap, ASwapToTheCurrentCharacterDoesNothing) {
    run_low([] {
        Player* p = make(kGarro);
        const u32 free_before = heap_total_free(test_heap());
        ModelAnim* body = p->mBodyModels[kGarro].get();
        EXPECT_EQ(player_morph_character(p, kGarro), kMorphSameCharacter);
        player_swap_character(p, kGarro | 4);  // only the low two bits count
        // A legacy swap takes the resources anew, so the same body pointer is evidence that none
        // ran.
        EXPECT_EQ(p->mBodyModels[kGarro].get(), body) << "no legacy swap took the resources again";
        EXPECT_EQ(heap_total_free(test_heap()), free_before);
        // The morph does not mask its argument as the swap entry does: 4 is refused here, not read
        // as character 0.
        EXPECT_EQ(player_morph_character(p, 4), kMorphBadCharacter);
        // A null player gets the same answer as one without a body.
        EXPECT_EQ(player_morph_character(nullptr, 1), kMorphNoBody);
        destroy(p);
    });
}

TEST_F(Swap, ThePlayerWithoutABodyTakesTheLegacySwap) {
    run_low([] {
        Player* p = make(kPello);
        ModelAnim* body = p->mBodyModels[kPello].get();
        // The body is hidden rather than destroyed. It goes back into its place before destroy,
        // which otherwise could not release it.
        p->mBodyModels[kPello] = nullptr;
        EXPECT_EQ(player_morph_character(p, kGarro), kMorphNoBody);
        p->mBodyModels[kPello] = body;
        destroy(p);
    });
}

TEST_F(Swap, ASecondTagConversionOfASlotDoesNothing) {
    // The catch handling's entry and the tag mode's own name share the marks.
    struct Case {
        const char* what;
        void (*first)(int);
        void (*second)(int);
    };
    const Case cases[] = {
        {"tag_convert_slot twice", tag_convert_slot, tag_convert_slot},
        {"VsTag_TagSlot twice", VsTag_TagSlot, VsTag_TagSlot},
        {"VsTag_TagSlot, then tag_convert_slot", VsTag_TagSlot, tag_convert_slot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case converts slot 3 afresh, so the mark of the case before must go.
        VsTag_Reset();
        run_low([&c] {
            Player* p = make(kPello);
            // The tag slot is the index in the actor table, independent of the player's own
            // number, which make leaves at 0.
            game_player_actor_set(3, p);
            c.first(3);
            // The conversion turns a tagged Pello into Garro.
            EXPECT_EQ(p->CurrentCharacter(), kGarro);
            EXPECT_EQ(vs_tag_table().tagged[3], 1) << "the slot is marked";
            // Morphed back by hand, because a second conversion of a player who is already Garro
            // would leave nothing to see.
            ASSERT_EQ(player_morph_character(p, kPello), kMorphDone);
            c.second(3);
            EXPECT_EQ(p->CurrentCharacter(), kPello) << "the slot was converted once already";
            game_player_actor_set(3, nullptr);
            destroy(p);
        });
    }
    VsTag_Reset();
}

TEST_F(Swap, ATagConversionOutsideTheSlotsOrOfAnEmptySlotSwapsNobody) {
    VsTag_Reset();
    run_low([] {
        Player* p = make(kPello);
        // The player stands in slot 5, which is never converted here; a wrong slot that reached
        // him would turn him into Garro.
        game_player_actor_set(5, p);
        // -1 and 16 are the nearest values on either side of the slots 0..15; 200 lies far
        // outside.
        for (int slot : {-1, 16, 200}) tag_convert_slot(slot);
        tag_convert_slot(4);  // no player there
        EXPECT_EQ(p->CurrentCharacter(), kPello);
        EXPECT_EQ(vs_tag_table().tagged[4], 1) << "an empty slot is marked all the same";
        EXPECT_EQ(vs_tag_table().tagged[5], 0);
        game_player_actor_set(5, nullptr);
        destroy(p);
    });
    VsTag_Reset();
}

// ---- VORNAX_VS_CHARS ----

TEST(VsChars, TheValuesOfTheContract) {
    // An entry is the field's digit less one, and 0 or a blank gives -1, which is reported as
    // Dinnet: "1,2,3,0" becomes 0, 1, 2, -1. A refused or unset value leaves four fields at -1.
    struct Case {
        const char* what;
        const char* value;  // null: unset
        int fields;
        std::vector<int> entries;  // the first fields
        const char* line;
    };
    // The rows also fix the order of the checks. The 32-byte value ends in a field of two
    // characters, yet its length is what is reported. "12,2,3,0" has 8 bytes, more than four
    // single fields can fill, and is refused for its long field. The bad byte is printed in hex:
    // '4' is 34.
    const Case cases[] = {
        {"four fields", "1,2,3,0", 4, {0, 1, 2, -1},
         "[vs] VORNAX_VS_CHARS accepted, 4 fields: [Pello] [Garro] [Brusk] [Dinnet]\n"},
        {"three commas alone", ",,,", 4, {-1, -1, -1, -1},
         "[vs] VORNAX_VS_CHARS accepted, 4 fields: [Dinnet] [Dinnet] [Dinnet] [Dinnet]\n"},
        {"two commas", "1,2,3", 4, {-1, -1, -1, -1},
         "[vs] VORNAX_VS_CHARS ignored: 2 comma(s), the contract requires exactly 3 (four fields) or exactly 15 "
         "(sixteen)\n"},
        {"a long first field", "12,2,3,0", 4, {-1, -1, -1, -1},
         "[vs] VORNAX_VS_CHARS ignored: field 0 is longer than one character\n"},
        {"a character outside 0..3", "1,4,,", 4, {-1, -1, -1, -1},
         "[vs] VORNAX_VS_CHARS ignored: field 1 byte 34 is not one of 0..3 (0/blank Dinnet, 1 Pello, 2 Garro, 3 "
         "Brusk)\n"},
        {"sixteen fields", "1,2,3,,,,,,,,,,,,,3", 16, {0, 1, 2, -1, -1},
         "[vs] VORNAX_VS_CHARS accepted, 16 fields: [Pello] [Garro] [Brusk]"},
        {"sixteen fields in 32 bytes", "1,2,3,1,2,3,1,2,3,1,2,3,1,2,3,11", 4, {-1},
         "[vs] VORNAX_VS_CHARS ignored: 32 bytes, the contract allows 1..7 (four fields) or 1..31 (sixteen)\n"},
        {"empty", "", 4, {-1}, "[vs] VORNAX_VS_CHARS ignored: 0 bytes"},
        {"unset", nullptr, 4, {-1, -1, -1, -1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The parse keeps its first result for the life of the process, so each value needs a
        // fresh one.
        EXPECT_IN_FRESH_PROCESS([&](Checks& k) {
            if (c.value) setenv("VORNAX_VS_CHARS", c.value, 1);
            else unsetenv("VORNAX_VS_CHARS");
            StderrCapture err;
            const VsCharsTable& t = vs_chars_parse();
            k.eq(t.fields, c.fields, "fields");
            for (size_t i = 0; i < c.entries.size(); ++i) k.eq(int(t.entry[i]), c.entries[i], "entry " + std::to_string(i));
            const std::string text = err.text();
            // An empty expected line stands for no output at all, which is the case of the unset
            // variable.
            if (*c.line) k.contains(text, c.line, "the line");
            else k.eq(text, std::string(), "no line");
            // The value is read once.
            setenv("VORNAX_VS_CHARS", "3,3,3,3", 1);
            // The new value is valid and has four fields, so after the sixteen-field row a second
            // read would answer 4 instead of 16.
            k.eq(vs_chars_parse().fields, c.fields, "the second parse");
        });
    }
}

TEST_F(Swap, TheTableIsAppliedInVersusAtFrame90Once) {
    struct Case {
        const char* what;
        int mode;
        std::vector<int> frames;
        bool swapped;
    };
    // 89 and 91 are the neighbours of the right frame, and 180 shows that a multiple of 90 does
    // not count.
    const Case cases[] = {
        {"versus at frame 90", 1, {89, 90}, true},
        {"the adventure at frame 90", 0, {90}, false},
        {"versus at other frames", 1, {0, 89, 91, 180}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_IN_FRESH_PROCESS([&](Checks& k) {
            // Slot 0 gets 2, Garro; slot 1 is blank, Dinnet; slot 2 gets 3, Brusk; slot 3 gets 1,
            // Pello. Just slot 0 has a player here.
            setenv("VORNAX_VS_CHARS", "2,,3,1", 1);
            run_low([&] {
                game_mode_set(c.mode);
                Player* p = make(kPello);
                game_player_actor_set(0, p);
                StderrCapture err;
                // Through the frame loop's own hook of the game phase.
                for (int f : c.frames) player_host_hooks(f);
                k.eq(int(p->CurrentCharacter()), c.swapped ? int(kGarro) : int(kPello), "slot 0's character");
                if (c.swapped) {
                    k.contains(err.text(), "[vs] VORNAX_VS_CHARS slot 0 -> Garro\n", "the slot's line");
                    // Slot 2 has a character in the table but no player, so no line may name it.
                    k.expect(err.text().find("slot 2") == std::string::npos, "slot 2 has no player");
                    // Never again, not even at frame 90.
                    k.eq(player_morph_character(p, kPello), int(kMorphDone), "the morph back");
                    // Back on Pello, a second application of the table would make him Garro again.
                    player_host_hooks(90);
                    k.eq(int(p->CurrentCharacter()), int(kPello), "after the first run");
                }
                game_player_actor_set(0, nullptr);
                destroy(p);
            });
        });
    }
}

// ---- Dinnet's egg and cap reproduction, through the frame's Player hooks ----

TEST_F(Swap, TheEggAndCapReproductionByTheirSwitches) {
    struct Case {
        const char* what;
        const char* egg;  // VORNAX_DINNET_EGG_REPRO, null unset
        const char* cap;  // VORNAX_DINNET_CAP, null unset
        int arm_lines, state_lines, cap_lines;
    };
    // The window counts its first frame: thirteen frames from frame 3 are 3 to 15. That leaves two
    // state lines, one at 3 for the start and one at 15 for the fifteenth frame.
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, 0, 0, 0},
        {"the cap alone", nullptr, "5", 0, 0, 1},
        {"a negative egg frame leaves the egg idle; the cap still runs", "-1", "5", 0, 0, 1},
        {"the egg window of thirteen frames from frame 3", "3", nullptr, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_IN_FRESH_PROCESS([&](Checks& k) {
            if (c.egg) setenv("VORNAX_DINNET_EGG_REPRO", c.egg, 1);
            if (c.cap) setenv("VORNAX_DINNET_CAP", c.cap, 1);
            // The window, the class and the cap's character are set in every case; the first row
            // shows that they start nothing without the two main switches.
            setenv("VORNAX_DINNET_EGG_WIN", "13", 1);
            setenv("VORNAX_DINNET_EGG_CLASS", "0x7F", 1);  // no such actor
            setenv("VORNAX_DINNET_CAP_CHAR", "2", 1);
            run_low([&] {
                Player* p = make(kPello);
                game_player_actor_set(0, p);
                StderrCapture err;
                // Frames 0 to 23 cover the cap's frame 5 and the whole egg window, with some
                // frames to spare in which nothing more may be printed.
                for (int f = 0; f < 24; ++f) player_host_hooks(f);
                const std::string text = err.text();
                auto lines = [&](const std::string& part) {
                    int n = 0;
                    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
                    return n;
                };
                k.eq(lines("[eggrepro] arm "), c.arm_lines, "arm lines");
                k.eq(lines("[eggstate] "), c.state_lines, "state lines: the first frame, then every 15th or on a change");
                k.eq(lines("[caprepro] "), c.cap_lines, "cap lines");
                if (c.arm_lines) {
                    k.contains(text, "[eggrepro] arm f3 p=", "armed at its frame");
                    // 0x7F is printed as 127. No actor has that class, so the enemy is null and
                    // its id 0.
                    k.contains(text, "enemy=(nil) uid=0 (class 127)\n", "the class of any C base, no actor of it");
                    k.contains(text, "[eggstate] f3 step=", "the window's first frame");
                    k.contains(text, "[eggstate] f15 step=", "the 15th frame, in the window");
                    k.expect(text.find("[eggstate] f4 ") == std::string::npos, "no line without a change");
                }
                if (c.cap_lines) {
                    k.contains(text, "[caprepro] f5 held=(nil) -> SetNewHatCharacter(2, 0, 0)\n", "the cap line");
                    k.contains(text, "[capheld] after cap: held=0\n", "nothing held");
                    // The cap starts a change of the hat character alone: the player's own
                    // character is still 0, Pello, while the hat character is already 2.
                    k.contains(text, "[capchar] mCharacter=0 mHatCharacter=2\n", "the change to Brusk began");
                    k.eq(int(p->mHatCharacter), int(kBrusk), "the hat character");
                } else {
                    // Without a cap the hat character is the one the player was made with.
                    k.eq(int(p->mHatCharacter), int(kPello), "no change");
                }
                game_player_actor_set(0, nullptr);
            });
        });
    }
}

}  // namespace
