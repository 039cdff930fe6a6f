// The scenes' archives on a fixture cartridge: a NARC read whole into a heap
// block, mounted under its slot's name and serving its slot's file ids; a
// damaged image refused with one line naming the file and code 2; a name
// registered already leaves the slot empty, gives its block back and says so
// in one line naming the path; the language archives; a compressed file
// decoded into its room in video memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cart_support.h"
#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hal/cartridge/orvelfs.h"
#include "src/framework/heap.h"
#include "src/scenes/scene_archives.h"
#include "src/scenes/download_play_scene.h"
#include "hal/sdat/snd_heap.h"
#include "platform/fixed_memory.h"
#include "src/stage/stage_services.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game_services.h"
#include "tests/support/cartridge_fixture.h"

namespace {

// A NARC of the given blocks (tag, payload) after a 16-byte header.
Bytes narc_of_blocks(const std::vector<std::pair<std::string, Bytes>>& blocks) {
    Bytes out(16);
    std::memcpy(out.data(), "NARC", 4);
    out[4] = 0xFE;
    out[5] = 0xFF;
    out[7] = 0x01;
    out[12] = 16;
    out[14] = static_cast<u8>(blocks.size());
    for (const auto& [tag, payload] : blocks) {
        const std::size_t at = out.size();
        out.resize(at + 8);
        std::memcpy(out.data() + at, tag.data(), 4);
        put32(out, at + 4, u32(8 + payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    put32(out, 8, u32(out.size()));
    return out;
}

std::vector<Bytes> members() { return {pattern_bytes(64, 11), pattern_bytes(513, 12), pattern_bytes(9, 13)}; }
const std::vector<std::string> kNames = {"x/one.bin", "x/two.bin", "three.bin"};

Bytes good() { return build_narc(members(), kNames); }
Bytes with_word(Bytes b, std::size_t at, u32 v) {
    put32(b, at, v);
    return b;
}
Bytes retagged(Bytes b, std::size_t at, const char* tag) {
    std::memcpy(b.data() + at, tag, 4);
    return b;
}
Bytes cut(Bytes b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
}
Bytes fnt_payload() {
    Bytes n = build_fnt(kNames, nullptr);
    while (n.size() % 4) n.push_back(0xFF);
    return n;
}

const Bytes kPlain = pattern_bytes(700, 21);

// Slot by slot: the archive the fixture gives it.
struct SlotFile {
    int slot;
    const char* name;
    Bytes bytes;
};

std::vector<SlotFile> slot_files() {
    Bytes version = good();
    version[7] = 0;  // version 0x0000
    return {
        {0, "ac0", good()},
        {1, "en1", version},
        {2, "vs1", retagged(good(), 16, "XXXX")},   // no allocation table
        {3, "vs2", with_word(good(), 20, 4)},         // a block shorter than its header
        {4, "vs3", narc_of_blocks({{"BTNF", fnt_payload()}, {"GMIF", Bytes(16, 0)}, {"BTAF", Bytes{}}})},
        {5, "vs4", cut(good(), 5)},                 // the image block runs past the file
        {6, "c2d", good()},
        {7, "vsa", good()},
        {8, "cee", good()},
    };
}

class SceneArchives : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root = new TempDir;
        std::vector<CartFile> files = {{"BUILDTIME", Bytes(40, 'b')}, {"data/stream.bin", lz77_compress(kPlain)}};
        for (const SlotFile& s : slot_files()) {
            std::string path = fs_archive_slots[s.slot].path.get();
            files.push_back({path.substr(1), s.bytes});
        }
        cart = new FixtureCart;
        cart->build(files);
        cart->write(*root);
        use_root(*root);
        for (int i = 0; i < FS_ARCHIVE_SLOTS; ++i) saved_names[i] = fs_archive_slots[i].name.get();
        for (const SlotFile& s : slot_files()) fs_archive_slots[s.slot].name = s.name;
        testing::internal::CaptureStderr();
        run_low([] {
            card_rom_init();
            orvelfs_boot();
        });
        testing::internal::GetCapturedStderr();
        // The system's one-time set-up registered the ROM archive with the
        // tables of the first cartridge this process booted: it takes this
        // cartridge's, as a fresh process would.
        FS_LoadArchive(&data_020a8074, 0, FixtureCart::kFat, u32(cart->fat.size()), FixtureCart::kFnt,
                       u32(cart->fnt.size()), fs_rom_archive_read, fs_rom_archive_write);
    }
    static void TearDownTestSuite() {
        for (int i = 0; i < FS_ARCHIVE_SLOTS; ++i) fs_archive_slots[i].name = saved_names[i];
    }
    void SetUp() override { use_root(*root); }
    void TearDown() override { fs_archive_slots_unload_all(); }

    static u32 free_bytes() { return heap_total_free(static_cast<Heap*>(Memory::default_heap())); }

    static TempDir* root;
    static FixtureCart* cart;
    static const char* saved_names[FS_ARCHIVE_SLOTS];
};
TempDir* SceneArchives::root;
FixtureCart* SceneArchives::cart;
const char* SceneArchives::saved_names[FS_ARCHIVE_SLOTS];

TEST_F(SceneArchives, AMountedArchiveServesItsSlotsIdsAndALoadedSlotIsNotLoadedAgain) {
    run_low([&] {
        ASSERT_TRUE(LoadArchive(&fs_archive_slots[0]));
        FsArchiveSlot& slot = fs_archive_slots[0];
        ASSERT_NE(slot.archive.get(), nullptr);
        EXPECT_EQ(slot.heap.get(), Memory::default_heap()) << "the heap it came from";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot.archive.get()) % 16, 0u);
        EXPECT_NE(FS_FindArchive("AC0", 3), nullptr) << "the name folds to lower case";
        // Its members are found by path under its name; the cartridge's own
        // archive stays the current one.
        FsFileRef ref{};
        ASSERT_TRUE(Fs_OpenByPathChecked(&ref, "ac0:/x/two.bin"));
        EXPECT_EQ(ref.archive.get(), slot.archive.get());
        FsFileRef upper{};
        ASSERT_TRUE(Fs_OpenByPathChecked(&upper, "AC0:x\\two.bin"));
        EXPECT_EQ(upper.archive.get(), ref.archive.get());
        EXPECT_EQ(upper.file_id, ref.file_id);
        EXPECT_EQ(fs_current_archive(), &data_020a8074);
        FsFileRef on_cart{};
        EXPECT_TRUE(Fs_OpenByPathChecked(&on_cart, "/BUILDTIME"));
        EXPECT_EQ(on_cart.archive.get(), &data_020a8074);
        const std::vector<Bytes> m = members();
        for (u32 k = 0; k < m.size(); ++k) {
            const u8* data = static_cast<const u8*>(LoadFile(0x8000 + k));
            EXPECT_EQ(Bytes(data, data + m[k].size()), m[k]) << "member " << k;
        }
        const u32 before = free_bytes();
        EXPECT_TRUE(LoadArchive(&fs_archive_slots[0]));
        EXPECT_EQ(free_bytes(), before) << "a loaded slot does not touch the heap";
        FsArchiveSlot::Unload(&fs_archive_slots[0]);
        FsFileRef gone{};
        EXPECT_FALSE(Fs_OpenByPathChecked(&gone, "ac0:/x/two.bin")) << "an unloaded slot's name is gone";
    });
}

struct Damaged {
    int slot;
    const char* says;
};

// A damaged image is the player's extraction or a mod's file: refused as it
// mounts with one line naming the file and what is wrong, and code 2 (a slot
// left empty would end in the game's Crash at its first file).
TEST_F(SceneArchives, ADamagedImageIsRefusedWithOneLineNamingTheFileAndCodeTwo) {
    const Damaged cases[] = {
        {1, "is no archive the game can mount: not a NARC \\(magic, byte order or version\\)"},
        {2, "is a damaged archive: there is no allocation table \\(BTAF\\)"},
        {3, "is a damaged archive: a block is shorter than its own header"},
        {4, "is a damaged archive: the allocation table is shorter than its header"},
        {5, "is a damaged archive: the image section leaves the file"},
    };
    for (const Damaged& c : cases) {
        const std::string path = fs_archive_slots[c.slot].path.get();
        char id[16];
        std::snprintf(id, sizeof id, "%#x", cart->id_of(path.substr(1)));
        const std::string line = "\\[cardfs\\] the game file extracted/qvd/files" + path + " \\(file id " + id + "\\) " +
                                 c.says +
                                 "; extract the game files again from the cartridge, or remove the mod that replaces "
                                 "this file\n";
        const int slot = c.slot;
        EXPECT_EXIT(run_low([slot] { LoadArchive(&fs_archive_slots[slot]); }), testing::ExitedWithCode(2), line)
            << c.slot;
    }
}

// An undamaged image whose name another archive holds already leaves its slot
// empty, gives its block back and says so in one line naming the path.
TEST_F(SceneArchives, ANameRegisteredAlreadyLeavesTheSlotEmptyWithOneLineNamingThePath) {
    run_low([&] {
        static FsArchive holder;
        FS_InitArchive(&holder);
        ASSERT_TRUE(FS_RegisterArchiveName(&holder, "vsa", 3));
        const u32 before = free_bytes();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(LoadArchive(&fs_archive_slots[7]));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[cardfs] /ARCHIVE/ar1.narc: an archive of that name is already registered; the archive is not "
                       "mounted\n");
        EXPECT_EQ(fs_archive_slots[7].archive.get(), nullptr);
        EXPECT_EQ(fs_archive_slots[7].heap.get(), nullptr);
        EXPECT_EQ(free_bytes(), before) << "the block went back";
        EXPECT_EQ(FS_FindArchive("vsa", 3), &holder);
        FS_ReleaseArchiveName(&holder);
    });
}

TEST_F(SceneArchives, TheLanguageArchivesAreTheSharedOneAndTheLanguagesOwn) {
    run_low([&] {
        LoadLanguageArchives();
        EXPECT_NE(fs_archive_slots[6].archive.get(), nullptr);
        EXPECT_NE(fs_archive_slots[8].archive.get(), nullptr) << "the default language's";
    });
    struct Row {
        u8 language;
        int slot;
    };
    for (Row r : {Row{0, 8}, Row{1, 8}, Row{2, 9}, Row{3, 10}, Row{4, 11}, Row{5, 12}, Row{6, 8}, Row{255, 8}})
        EXPECT_EQ(language_archive_slot(r.language), r.slot) << int(r.language);
}

// The download-play child's archive job: the shared, language and menu
// archives in the heap that was current, then the rest of the sound heap as
// the lobby heap, made current, with the versus archive in it.
// The download-play job loads the menu archive (slot 1), whose fixture file is
// damaged (a damaged image is refused): while it runs, the slot reads an
// undamaged file.
struct UndamagedMenuArchive {
    const char* path = fs_archive_slots[1].path.get();
    UndamagedMenuArchive() { fs_archive_slots[1].path = "/ARCHIVE/c2d.narc"; }
    ~UndamagedMenuArchive() { fs_archive_slots[1].path = path; }
};

TEST_F(SceneArchives, TheDownloadPlayJobPutsTheVersusArchiveInALobbyHeapOverTheSoundHeapsRest) {
    UndamagedMenuArchive menu;
    run_low([&] {
        constexpr u32 kSoundBytes = 0x40000;
        static u8* block = static_cast<u8*>(low_map(kSoundBytes));
        SndHeap* sound = SndHeap_Create(block, kSoundBytes);
        ASSERT_NE(sound, nullptr);
        auto* frame = static_cast<FrameArena*>(sound->frame_heap.get());
        Heap* before = static_cast<Heap*>(Memory::default_heap());
        Heap* lobby = download_play_archives_load_with(sound);
        ASSERT_NE(lobby, nullptr);
        EXPECT_EQ(Memory::default_heap(), lobby) << "the lobby heap is left current";
        const auto at = reinterpret_cast<std::uintptr_t>(lobby);
        EXPECT_GE(at, reinterpret_cast<std::uintptr_t>(block));
        EXPECT_LT(at, reinterpret_cast<std::uintptr_t>(block) + kSoundBytes) << "it lies in the sound heap";
        EXPECT_EQ(at % 32, 0u);
        EXPECT_LT(frame->GetAllocatableSize(32), 64u) << "it takes the sound heap's largest free block";
        for (int slot : {0, 1, 6, 8}) {
            EXPECT_NE(fs_archive_slots[slot].archive.get(), nullptr) << slot;
            EXPECT_EQ(fs_archive_slots[slot].heap.get(), before) << slot;
        }
        EXPECT_NE(fs_archive_slots[7].archive.get(), nullptr);
        EXPECT_EQ(fs_archive_slots[7].heap.get(), lobby) << "the versus archive is the lobby heap's";
        FsArchiveSlot::Unload(&fs_archive_slots[7]);
        Memory::SetCurrentHeap(before);
        SndHeap_Destroy(sound);
    });
}

TEST_F(SceneArchives, WithoutASoundHeapTheVersusArchiveGoesIntoTheCurrentHeapWithOneLine) {
    UndamagedMenuArchive menu;
    run_low([&] {
        Heap* before = static_cast<Heap*>(Memory::default_heap());
        testing::internal::CaptureStderr();
        EXPECT_EQ(download_play_archives_load_with(nullptr), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[mb] no room in the sound heap for the lobby heap"), std::string::npos) << err;
        EXPECT_EQ(Memory::default_heap(), before);
        EXPECT_EQ(fs_archive_slots[7].heap.get(), before);
        EXPECT_NE(fs_archive_slots[0].archive.get(), nullptr);
    });
}

TEST_F(SceneArchives, ACompressedFileIsDecodedIntoItsRoomInVideoMemory) {
    run_low([&] {
        const u32 id = cart->id_of("data/stream.bin");
        auto* vram = reinterpret_cast<u8*>(std::uintptr_t{0x06880000});
        EXPECT_EQ(LoadFileAndUncompress(id, vram), kPlain.size());
        EXPECT_EQ(Bytes(vram, vram + kPlain.size()), kPlain);
        // 100 bytes before the end of the LCDC view: no room.
        auto* tail = reinterpret_cast<u8*>(std::uintptr_t{0x068A4000 - 100});
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadFileAndUncompress(id, tail), 0u);
        const std::string err = testing::internal::GetCapturedStderr();
        char want[128];
        std::snprintf(want, sizeof want, "[2d] file 0x%x claims 700 bytes, more than the 100 bytes of room", id);
        EXPECT_NE(err.find(want), std::string::npos) << err;
    });
}

}  // namespace
