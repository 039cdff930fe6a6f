// Shared file handles over a fixture cartridge: a model file, plain and
// LZ77-packed, loads once through its handle, is checked, relocated and
// entered once, counts its users and is freed by the last; a damaged one is
// refused. The modules' references open the files their handles name. Also
// the handle construction, the count limits, the destructor chain and the
// host's static handles.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "hosting/init/init_services.h"
#include "hosting/static_init.h"
#include "tests/support/fresh_process.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "render/texture/texture_cache.h"
#include "src/actors/castle/castle_scenery.h"
#include "src/actors/castle/grounds_services.h"
#include "src/actors/common/course_files.h"
#include "src/actors/enemy/gorrak.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/models/bmd.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/synthetic_model.h"

namespace {
// Kept at namespace scope so its address stays valid while it is bound as game data. The key
// variant test clears it before and after use.
KeyVariantModelTables g_key_tables{};
}  // namespace


namespace {

// The stack switch takes a plain function and one pointer, so the callable travels as its address
// and is called through here.
int call_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}
// The callable is passed by address and captures by reference, so it must finish before this
// returns. A failed ASSERT inside a body leaves only that body: code after the run_low call still
// runs.
void run_low(const std::function<void()>& body) {
    run_on_low_stack(256 * 1024, call_body, const_cast<std::function<void()>*>(&body));
}

// The heap is built on the first call, 8 MiB in low memory, and shared by every later one. A
// failed allocation is remembered as null as well, which the suite set-up checks before any test
// uses it.
Heap* test_heap() {
    static Heap* const heap = [] {
        constexpr u32 kBytes = 8u << 20;
        void* block = low_alloc(kBytes, 32);
        return block ? static_cast<Heap*>(ExpandingHeap::CreateInPlace(block, kBytes)) : nullptr;
    }();
    return heap;
}

// A file of 32 bytes that names itself by its first letter.
Bytes named_bytes(char letter) {
    // Every byte but the second is the letter, so a reader can check the first and last bytes to
    // see that the whole file arrived.
    Bytes b(32, u8(letter));
    b[1] = '!';
    return b;
}
constexpr u16 kVillainFirstFile = 1621;

// The cartridge and its mount are made once for the suite and shared by its tests, while SetUp
// renews the process-wide state before each test. Handles 1, 2 and 3 are the plain, the packed and
// the damaged model, and the tests construct their references by these numbers.
class SharedFiles : public testing::Test {
protected:
    static TempDir* root;
    static FixtureCart* cart;
    static void SetUpTestSuite() {
        ASSERT_TRUE(io_init());
        // The range is reserved only if nothing has mapped it yet, since other code in this
        // process may already have done so.
        if (!range_is_mapped(kTexImageWindow, 0xA0000)) {
            ASSERT_TRUE(fixed_reserve(kTexImageWindow, 0xA0000, MemProt::ReadWrite));
        }
        ASSERT_NE(test_heap(), nullptr);
        Memory::defaultHeapPtr() = test_heap();
        root = new TempDir;
        cart = new FixtureCart;
        synthetic_model::Bytes damaged = synthetic_model::bmd();
        // An offset 64 bytes beyond the file's own size, so the bone records cannot lie inside it
        // whatever size the synthetic model has.
        const u32 far = u32(damaged.size()) + 64;
        std::memcpy(&damaged[0x08], &far, 4);  // the bone records past the end
        cart->build({
            {"BUILDTIME", Bytes(40, '0')},
            {"models/plain.bmd", synthetic_model::bmd()},
            {"models/packed.bmd", lz77_tagged(synthetic_model::bmd())},
            {"models/damaged.bmd", damaged},
            {"named/walk.bin", named_bytes('W')},
            {"named/flag.bin", named_bytes('F')},
            {"named/villain.bin", named_bytes('V')},
        });
        // The position in this list is the handle number. Ids are asked for only after the build,
        // which is given the paths they belong to.
        cart->handles = {0, u16(cart->id_of("models/plain.bmd")), u16(cart->id_of("models/packed.bmd")),
                         u16(cart->id_of("models/damaged.bmd"))};
        // The handles the course objects, the castle grounds and the villain
        // stage name their files by.
        cart->handles.resize(kCastleFlagModelFile + 1, 0);
        // These writes are plain indexing into a table just sized to kCastleFlagModelFile + 1, so
        // that handle has to stay the greatest of the three.
        cart->handles[kWalkingBombWalkFile] = u16(cart->id_of("named/walk.bin"));
        cart->handles[kCastleFlagModelFile] = u16(cart->id_of("named/flag.bin"));
        cart->handles[kVillainFirstFile] = u16(cart->id_of("named/villain.bin"));
        mount_fixture_cart(*cart, *root, HandleTable::FromCart);
    }
    // Heap choice, scene file list and texture allocators are shared by the whole process, so they
    // are set again for each test and not once for the suite.
    void SetUp() override {
        Memory::defaultHeapPtr() = test_heap();
        ReleaseSceneFileList();
        InitTexVramAllocators(0x80000, 0x18000);
    }
};
TempDir* SharedFiles::root = nullptr;
FixtureCart* SharedFiles::cart = nullptr;

TEST_F(SharedFiles, AModelLoadsOnceThroughItsHandleAndTheLastUserFreesIt) {
    // The same body runs for the plain and the packed file, so packing may not show in any result.
    for (u32 handle : {1u, 2u}) {
        run_low([&] {
            // One static object serves both rounds of the loop; Construct gives it the new file
            // and clears what the first round left.
            static SharedFilePtr file;
            SharedFilePtr::Construct(&file, handle);
            EXPECT_EQ(file.file_id, cart->handles[handle]);
            // Taken before the load and compared after the last release, so a working buffer left
            // over from loading or unpacking would show as well as the file's own block.
            const u32 free_before = heap_total_free(test_heap());
            void* data = SharedFilePtr::LoadBMD(&file);
            ASSERT_NE(data, nullptr) << "handle " << handle;
            EXPECT_EQ(file.ref_count, 1);
            EXPECT_EQ(SharedFilePtr::lastFileID, file.file_id);
            EXPECT_EQ(file_extent(data), u32(synthetic_model::bmd().size())) << "the unpacked size";
            EXPECT_TRUE(bmd_is_relocated(data));
            const u32 bones = bmd_header(data)->bone_count;
            const u32 bone_table = bmd_header(data)->bones;
            // In the file this field is an offset, and after relocation a 32-bit address. Taking
            // the block's address away gives the offset back, 0x3C.
            EXPECT_EQ(bone_table - p32_narrow(data), 0x3Cu) << "relocated";
            EXPECT_EQ(model_file_table().count, 1u) << "entered at its first load";
            // A second user gets the same, already relocated, data.
            EXPECT_EQ(SharedFilePtr::LoadBMD(&file), data);
            EXPECT_EQ(file.ref_count, 2);
            // Relocating a second time would add the block's address again, so an unchanged field
            // shows that the second load left the data alone.
            EXPECT_EQ(bmd_header(data)->bones, bone_table);
            EXPECT_EQ(bmd_header(data)->bone_count, bones);
            EXPECT_EQ(model_file_table().count, 1u);
            SharedFilePtr::Release(&file);
            EXPECT_EQ(file.ref_count, 1);
            EXPECT_EQ(file.data.get(), data);
            SharedFilePtr::Release(&file);
            EXPECT_EQ(file.ref_count, 0);
            EXPECT_EQ(file.data.get(), nullptr);
            // From here on data is the address of a freed block. It serves only to ask the tables
            // about that address and must not be read through.
            EXPECT_FALSE(bmd_is_relocated(data)) << "forgotten with its block";
            EXPECT_EQ(model_file_table().count, 0u);
            EXPECT_EQ(file_extent(data), 0u);
            EXPECT_EQ(heap_total_free(test_heap()), free_before) << "every block back";
            SharedFilePtr::Release(&file);
            EXPECT_EQ(file.ref_count, 0) << "a release at 0 changes nothing";
        });
    }
}

// The course objects', the castle grounds' and the villain stage's
// references take the game's numbers as handles: each opens the file the
// handle table names, never the file whose id is the number itself.
TEST_F(SharedFiles, TheModulesReferencesOpenTheFilesTheirHandlesName) {
    run_low([&] {
        ModuleDataUnit<Ov043Files>::set_up();
        struct Case {
            const char* what;
            SharedFilePtr* reference;
            u16 handle;
            char letter;
        };
        const Case cases[] = {
            {"the walking bomb's walk", course_file_handle(kWalkingBombWalkFile), kWalkingBombWalkFile, 'W'},
            {"the castle flag's model", castle_file_handle(kCastleFlagModelFile), kCastleFlagModelFile, 'F'},
            {"the villain stage's first file", villain_stage_file(kVillainFirstFile), kVillainFirstFile, 'V'},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_NE(c.reference, nullptr);
            EXPECT_EQ(c.reference->file_id, cart->handles[c.handle]);
            // This guards the fixture too: if a file's id happened to equal its handle, the check
            // above could not tell a table lookup from using the number directly.
            EXPECT_NE(c.reference->file_id, c.handle) << "the number is a handle, not a file id";
            const u8* data = static_cast<const u8*>(SharedFilePtr::Load(c.reference));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data[0], u8(c.letter));
            EXPECT_EQ(data[1], u8('!'));
            EXPECT_EQ(data[31], u8(c.letter));
            EXPECT_EQ(c.reference->ref_count, 1);
            // The reference goes back to no users within its own case, so the file is freed before
            // the next one is opened.
            SharedFilePtr::Release(c.reference);
            EXPECT_EQ(c.reference->data.get(), nullptr);
        }
    });
}

TEST_F(SharedFiles, ADamagedModelIsRefusedAndItsHandleLetGo) {
    run_low([&] {
        static SharedFilePtr file;
        SharedFilePtr::Construct(&file, 3);
        // Standard error is captured around this one load, and the text must match in full: a
        // second message would fail the test as surely as a missing one.
        testing::internal::CaptureStderr();
        EXPECT_EQ(SharedFilePtr::LoadBMD(&file), nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        char want[96];
        // The id prints in hex with its 0x prefix. A 16-bit id makes at most 74 characters, so the
        // line fits the buffer with its end mark.
        std::snprintf(want, sizeof want, "[model] file id %#x: bone records leave the file; the model is refused\n",
                      cart->handles[3]);
        EXPECT_EQ(said, want);
        // The refusal has to undo the load completely: no user counted, no data kept and no entry
        // in the model table.
        EXPECT_EQ(file.ref_count, 0);
        EXPECT_EQ(file.data.get(), nullptr);
        EXPECT_EQ(model_file_table().count, 0u);
    });
}

// The two shared block models are taken by each load and given back by each
// release; the last release frees both. Their handles name the fixture's two
// models here (the cartridge's ids are not in this fixture).
TEST_F(SharedFiles, TheSharedBlockModelsAreGivenBackByTheirRelease) {
    run_low([&] {
        SharedFilePtr* first = shared_block_model_handle(0);
        SharedFilePtr* second = shared_block_model_handle(1);
        // 32779 is 0x800B and 32793 is 0x8019. Both are from 0x8000 on, so they are file ids
        // themselves and were not looked up in the handle table.
        EXPECT_EQ(first->file_id, 32779);
        EXPECT_EQ(second->file_id, 32793);
        // Writing the field directly passes by the lookup that Construct makes for numbers below
        // 0x8000, so 1 and 2 are file ids here and not handles.
        first->file_id = 1;
        second->file_id = 2;
        LoadSharedBlockModels();
        LoadSharedBlockModels();
        EXPECT_EQ(first->ref_count, 2);
        EXPECT_EQ(second->ref_count, 2);
        ReleaseSharedBlockModels();
        EXPECT_EQ(first->ref_count, 1);
        EXPECT_EQ(second->ref_count, 1);
        EXPECT_NE(first->data.get(), nullptr) << "a user is left";
        ReleaseSharedBlockModels();
        EXPECT_EQ(first->ref_count, 0);
        EXPECT_EQ(second->ref_count, 0);
        EXPECT_EQ(first->data.get(), nullptr) << "the last release frees the file";
        EXPECT_EQ(second->data.get(), nullptr);
        ReleaseSharedBlockModels();
        EXPECT_EQ(first->ref_count, 0) << "a release with no user changes nothing";
        // These two handles belong to the process and not to this test, so their own ids are put
        // back. The checks above are EXPECTs, which do not stop the body, so a failed one cannot
        // skip this.
        first->file_id = 32779;
        second->file_id = 32793;
    });
}

TEST_F(SharedFiles, AKeyVariantLoadsItsModelAndItsSecondWhenItHasOneAndGivesThemBack) {
    run_low([&] {
        static SharedFilePtr plain, packed, alone;
        // plain and alone name the same file through separate references, so each keeps its own
        // count: loading variant 7 raises alone and leaves plain as it was.
        SharedFilePtr::Construct(&plain, 1);
        SharedFilePtr::Construct(&packed, 2);
        SharedFilePtr::Construct(&alone, 1);
        TestGameData data;
        data.bind("files.key_variant_models", &g_key_tables, sizeof g_key_tables);
        EXPECT_EQ(key_variant_model_tables(), &g_key_tables);
        g_key_tables = {};
        // Variant 3 has both models and variant 7 only a first. The other slots stay null from the
        // clearing above.
        g_key_tables.first[3] = &plain;
        g_key_tables.second[3] = &packed;
        g_key_tables.first[7] = &alone;
        struct Case {
            u32 variant;
            u8 plain, packed, alone;
        };
        // The counts are running totals, not the effect of one load. Variant 3 takes plain and
        // packed, 7 adds alone, and an empty slot (0) or the numbers 8 and 0xFFFFFFFF change
        // nothing.
        const Case cases[] = {{3, 1, 1, 0}, {7, 1, 1, 1}, {0, 1, 1, 1}, {8, 1, 1, 1}, {0xFFFFFFFFu, 1, 1, 1}};
        for (const Case& c : cases) {
            LoadKeyVariantModels(c.variant);
            EXPECT_EQ(plain.ref_count, c.plain) << c.variant;
            EXPECT_EQ(packed.ref_count, c.packed) << c.variant;
            EXPECT_EQ(alone.ref_count, c.alone) << c.variant;
        }
        EXPECT_NE(plain.data.get(), nullptr);
        EXPECT_NE(packed.data.get(), nullptr);
        // The release gives back what the load took, slot by slot.
        const Case releases[] = {{8, 1, 1, 1}, {0xFFFFFFFFu, 1, 1, 1}, {0, 1, 1, 1}, {7, 1, 1, 0}, {3, 0, 0, 0}};
        for (const Case& c : releases) {
            ReleaseBossFiles(c.variant);
            EXPECT_EQ(plain.ref_count, c.plain) << "release " << c.variant;
            EXPECT_EQ(packed.ref_count, c.packed) << "release " << c.variant;
            EXPECT_EQ(alone.ref_count, c.alone) << "release " << c.variant;
        }
        EXPECT_EQ(plain.data.get(), nullptr) << "the last reference frees the file";
        EXPECT_EQ(packed.data.get(), nullptr);
        g_key_tables = {};
    });
}

TEST(SharedFileHandles, TheGreyLevelsFillBothHalvesAndSelectToonShading) {
    ASSERT_TRUE(io_init());
    u16 table[64];
    // Every bit starts set, so an entry the fill skips, or a top bit left standing in the lower
    // half, fails the checks below.
    for (u16& e : table) e = 0xFFFF;
    io_write(0x04000060, 0x0032, 2);  // highlight shading, anti-aliasing, edge marking
    grey_level_table_fill(table);
    for (int i = 0; i < 32; ++i) {
        const double level = i / 31.0;
        for (int channel = 0; channel < 3; ++channel) {
            // An entry packs three channels of five bits, all at the same level: entry 1 is
            // 0x0421. Entry i + 32 must repeat the level of entry i.
            EXPECT_EQ((table[i] >> (5 * channel)) & 31, i) << i << " channel " << channel;
            EXPECT_NEAR(((table[i + 32] >> (5 * channel)) & 31) / 31.0, level, 1e-9) << i + 32;
        }
        EXPECT_EQ(table[i] & 0x8000, 0) << i;
    }
    EXPECT_EQ(u32(io_read(0x04000060, 2)), 0x0030u) << "only the highlight bit cleared";
}

TEST(SharedFileHandles, ConstructionCountsAndLimits) {
    static u16 table[16] = {};
    // The only entry that is not 0, so a handle of 12 giving 777 must have come from this slot.
    table[12] = 777;
    ov0_handle_table = table;
    ov0_handle_table_count = 16;
    static SharedFilePtr h;
    SharedFilePtr::Construct(&h, 0x8005);
    EXPECT_EQ(h.file_id, 0x8005);
    SharedFilePtr::Construct(&h, 12);
    EXPECT_EQ(h.file_id, 777) << "an id below 0x8000 is a handle";
    EXPECT_EQ(h.ref_count, 0);
    EXPECT_EQ(h.data.get(), nullptr);
    // A handle held 255 times refuses another user; below that each load counts.
    static u32 data = 0;
    // Data set by hand makes the handle look loaded, so Load only has to count a user and no
    // cartridge is needed.
    h.data = &data;
    h.ref_count = 255;
    EXPECT_EQ(SharedFilePtr::Load(&h), nullptr);
    EXPECT_EQ(h.ref_count, 255);
    h.ref_count = 3;
    EXPECT_EQ(SharedFilePtr::Load(&h), &data);
    EXPECT_EQ(h.ref_count, 4);
    // The count goes from 4 to 3 and must not reach 0 in this test: the data is a static word, not
    // a heap block that a last release could free.
    SharedFilePtr::Release(&h);
    EXPECT_EQ(h.ref_count, 3);
    EXPECT_EQ(SharedFilePtr::lastFileID, 777);
    // The table pointer and its count are shared by the whole process, so they are taken back for
    // whatever runs next.
    ov0_handle_table = nullptr;
    ov0_handle_table_count = 0;
}

TEST(SharedFileHandles, TheDestructorChainAndTheOneWordConstructors) {
    static GlobalDestructorNode a, b;
    static u32 object_a, object_b;
    // The chain belongs to the process. Its head is kept and put back below, so this test's two
    // nodes drop out of it again.
    const u32 head = game_dtor_chain_head();
    // The plus sign turns the lambda into a plain function pointer. Nothing here walks the chain,
    // so it is never called.
    auto destroy = +[](void*) {};
    EXPECT_EQ(RegisterGlobalDestructor(&object_a, destroy, &a), &object_a);
    EXPECT_EQ(RegisterGlobalDestructor(&object_b, destroy, &b), &object_b);
    EXPECT_EQ(game_dtor_chain_head(), p32_narrow(&b)) << "newest first";
    // The links now run from the head to b, then to a, then to the old head.
    EXPECT_EQ(b.next, p32_narrow(&a));
    EXPECT_EQ(a.next, head);
    EXPECT_EQ(b.object, p32_narrow(&object_b));
    game_dtor_chain_head() = head;
    static u32 word = 0;
    EXPECT_EQ(WriteWord(&word, 0x1234), &word);
    EXPECT_EQ(word, 0x1234u);
    u8 from[4] = {1, 2, 3, 4}, to[4] = {};
    // The source comes first and the destination second, the reverse of memcpy.
    EXPECT_EQ(CopyBytesReturnZero(from, to, 4), 0u);
    EXPECT_EQ(std::memcmp(from, to, 4), 0);
}

TEST(SharedFileHandles, AModulesStaticReferenceIsBuiltAndItsExitReleaseNotesItsFile) {
    static SharedFilePtr ref;
    static GlobalDestructorNode exit;
    // A count left over from before, so the 0 expected below shows that the build clears it.
    ref.ref_count = 7;
    const u32 head = game_dtor_chain_head();
    EXPECT_EQ(static_file_ref_build(&ref, 0x8123, &exit), &ref);
    EXPECT_EQ(ref.file_id, 0x8123) << "a number from 0x8000 on is the file id itself";
    EXPECT_EQ(ref.ref_count, 0);
    EXPECT_FALSE(ref.data);
    EXPECT_EQ(game_dtor_chain_head(), p32_narrow(&exit));
    EXPECT_EQ(exit.next, head);
    EXPECT_EQ(exit.object, p32_narrow(&ref));
    game_dtor_chain_head() = head;
    // The node keeps the destructor as a 32-bit address, which is widened here to call the very
    // function the build registered.
    auto* release = reinterpret_cast<void (*)(void*)>(std::uintptr_t{exit.destructor});
    ASSERT_NE(release, nullptr);
    // Zeroed first, so the id read afterwards can only come from the release.
    SharedFilePtr::lastFileID = 0;
    release(&ref);
    EXPECT_EQ(SharedFilePtr::lastFileID, 0x8123);
    EXPECT_EQ(ref.file_id, 0x8123) << "the exit release only notes the file";
    EXPECT_EQ(ref.ref_count, 0);
}

TEST(SharedFileHandles, TheHostStaticHandlesWriteTheLastFileWordAtExit) {
    // All four ids are below 0x8000, yet file_id must equal the number given: these handles take
    // it as a file id, without the table lookup.
    for (u16 id : {u16(0x4A1), u16(0x616), u16(0x617), u16(0x622)}) {
        shared_file_static_make(id);
        ASSERT_NE(shared_file_static_handle(id), nullptr);
        EXPECT_EQ(shared_file_static_handle(id)->file_id, id);
        SharedFilePtr::lastFileID = 0;
        shared_file_static_exit(id);
        EXPECT_EQ(SharedFilePtr::lastFileID, id);
    }
    // An id that was not made gives null, not a new handle.
    EXPECT_EQ(shared_file_static_handle(0x123), nullptr);
}

}  // namespace

namespace {

// The game units' static initialisers at their indices: the shared files'
// unit, the first, builds the two shared block models' handles; the grey
// levels' unit, the second, fills the game's grey-level table and selects toon
// shading; no other index makes either.
TEST(GameStaticInits, EachUnitMakesItsOwnAtItsIndex) {
    // The initialisers change state of the whole process, and other tests here use the same block
    // model handles. Only a fresh process can show that nothing is made beforehand.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        c.expect(io_init(), "the register layer");
        io_write(0x04000060, 0x3003, 2);
        const u16* grey = grey_level_table();
        // Entries 31 and 63 are the last of each half and must be full white, 0x7FFF. Entry 1 is
        // level 1 in all three channels: 1 + 32 + 1024 = 0x0421.
        auto grey_filled = [grey] { return grey[31] == 0x7FFF && grey[63] == 0x7FFF && grey[1] == 0x0421; };
        c.expect(!shared_block_models_built() && !grey_filled(), "nothing is made before the initialisers");
        // These two indices lie just outside the range at either end and must have no effect.
        game_static_init(-1);
        game_static_init(kGameStaticInitCount);
        // Every index but 0 and 1 runs first, while neither result exists yet, so a unit that
        // wrongly made one of them would be noticed.
        for (int i = 2; i < kGameStaticInitCount; ++i) game_static_init(i);
        c.expect(!shared_block_models_built() && !grey_filled(), "no other index makes them");
        c.eq_hex(io_read(0x04000060, 2), 0x3003, "the 3D display control untouched");
        // The second unit runs before the first, so the check that it builds no handle still means
        // something.
        game_static_init(1);
        c.expect(grey_filled(), "the second unit fills the grey levels");
        // Of 0x3003 only bit 0 may remain: bit 1 selects highlight shading, and bits 12 and 13 are
        // the acknowledge bits.
        c.eq_hex(io_read(0x04000060, 2), 0x0001, "highlight shading and the acknowledge bits cleared");
        c.expect(!shared_block_models_built(), "the second unit builds no handle");
        game_static_init(0);
        c.expect(shared_block_models_built(), "the first unit builds them");
        c.eq(shared_block_model_handle(0)->file_id, 32779u, "the first block model");
        c.eq(shared_block_model_handle(1)->file_id, 32793u, "the second block model");
        c.eq(unsigned{shared_block_model_handle(0)->ref_count}, 0u, "nothing loaded");
    });
}

}  // namespace
