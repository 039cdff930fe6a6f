// Loading and applying the synthetic set inside the test process, and the host
// tables of the last part.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hal/boot/crash.h"
#include "hosting/romdata/romdata.h"
#include "hosting/modules/level_overlay.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/romdata_build.h"
#include "hosting/romdata/sha256.h"
#include "build-tables/synthetic/module_symbols.h"
#include "build-tables/synthetic/romdata_symbols.h"
#include "hal/level/level_services.h"
#include "platform/env.h"
#include "hosting/romdata/game_data.h"
#include "src/twod/sprite_definitions.h"
#include "tests/support/synthetic_set.h"
#include "tests/support/run_vornax.h"

namespace {

const RomdataHostSym* host_sym(const char* name) {
    const RomdataBuild& build = romdata_build();
    for (u32 i = 0; i < build.host_sym_count; ++i)
        if (std::strcmp(build.host_syms[i].name, name) == 0) return &build.host_syms[i];
    ADD_FAILURE() << "no host symbol " << name;
    static RomdataHostSym none{"", 0, 0, nullptr};
    return &none;
}

const u8* romdata_part_of(const std::vector<u8>& blob) {
    const RomdataBuild& build = romdata_build();
    return blob.data() + build.parts[build.part_count - 1].offset;
}

bool homes_hold_their_bytes(const u8* part) {
    const RomdataBuild& build = romdata_build();
    bool all = true;
    for (u32 i = 0; i < build.host_sym_count; ++i) {
        const RomdataHostSym& s = build.host_syms[i];
        bool same = std::memcmp(s.home, part + s.offset, s.size) == 0;
        EXPECT_TRUE(same) << s.name;
        all = all && same;
    }
    return all;
}

// Every module row and level-overlay image of the build holds its part's bytes.
bool module_parts_in_place(const SyntheticSet& set) {
    bool all = true;
    auto same = [&](const char* name, const u8* home, u64 size) {
        for (const SynthSym& s : set.syms)
            if (s.name == name) {
                bool ok = s.size == size && std::memcmp(home, set.blob.data() + s.offset, size) == 0;
                EXPECT_TRUE(ok) << name;
                all = all && ok;
                return;
            }
        ADD_FAILURE() << "no symbol " << name;
        all = false;
    };
    ModuleDataSet modules = module_data();
    // The code modules of the synthetic set's data: ov000, ov001, the common
    // module ov002, ov009 and the versus overlay ov075.
    EXPECT_EQ(modules.count, 5u);
    for (u32 i = 0; i < modules.count; ++i)
        for (u32 r = 0; r < modules.modules[i].row_count; ++r) {
            const ModuleDataRow& row = modules.modules[i].rows[r];
            same(row.name, row.home, row.size);
        }
    // The synthetic set's level overlays: 8, 9 (the demo's course), 10, 24 and 30.
    LevelOverlayImages images = level_overlay_images();
    EXPECT_EQ(images.count, 5u);
    for (u32 i = 0; i < images.count; ++i) {
        std::string name = std::string("port_") + images.rows[i].name + "_image";
        same(name.c_str(), images.rows[i].image, images.rows[i].image_size);
    }
    return all;
}

TEST(RomdataLoad, ProvesAppliesInBlobOrderAndRunsOnce) {
    const SyntheticSet& set = synthetic_set();
    TempDir root;
    root.write("build/assets/romdata.bin", std::string(set.blob.begin(), set.blob.end()));
    root.write("build/assets/romdata.manifest", set.manifest);
    ASSERT_TRUE(env_set("VORNAX_ASSET_ROOT", root.path().c_str()));

    testing::internal::CaptureStderr();
    romdata_load();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[romdata] loaded " + std::to_string(set.blob.size()) + " bytes from " + root.path() +
                       "/build/assets/romdata.bin\n");

    // Every part reached its handler at the build's offsets: the module rows and
    // overlay images (checked here) and the host tables (below).
    EXPECT_TRUE(module_parts_in_place(set));
    // The blob is gone; the host tables hold their bytes from the set's own copy.
    EXPECT_TRUE(homes_hold_their_bytes(romdata_part_of(set.blob)));

    const RomdataRecord& record = romdata_record();
    EXPECT_TRUE(record.loaded);
    EXPECT_EQ(std::string(record.asset_root), root.path());
    EXPECT_EQ(std::string(record.blob_digest), set.digest);
    EXPECT_EQ(record.blob_size, set.blob.size());
    // The crash reports carry which data this process runs on.
    std::string note = "asset root  " + root.path() + "\r\nromdata     " + std::to_string(set.blob.size()) +
                       " bytes sha " + set.digest.substr(0, 16) + " -- MATCH (exe built for " +
                       std::to_string(set.blob.size()) + " bytes sha " + set.digest.substr(0, 16) + ")";
    EXPECT_NE(std::string(crash_notes()).find(note), std::string::npos) << crash_notes();

    // A second call does nothing at all.
    ModuleDataSet modules = module_data();
    modules.modules[0].rows[0].home[0] ^= 0xFF;
    testing::internal::CaptureStderr();
    romdata_load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(modules.modules[0].rows[0].home[0], set.blob[set.syms[0].offset]);
    modules.modules[0].rows[0].home[0] ^= 0xFF;
    env_unset("VORNAX_ASSET_ROOT");
}

TEST(HostTables, FillCopiesEveryObjectAndARefillRestoresThem) {
    const SyntheticSet& set = synthetic_set();
    const u8* part = romdata_part_of(set.blob);
    fill_romdata(part);
    EXPECT_TRUE(homes_hold_their_bytes(part));

    // An unaligned 4-byte object right after a 2-byte one arrives whole.
    const RomdataHostSym* two = host_sym("data_02079000");
    const RomdataHostSym* four = host_sym("data_02079002");
    EXPECT_EQ(four->offset, two->offset + 2);
    EXPECT_EQ(std::memcmp(four->home, part + four->offset, 4), 0);

    // Game writes are undone by a second fill.
    const RomdataBuild& build = romdata_build();
    for (u32 i = 0; i < build.host_sym_count; ++i) std::memset(build.host_syms[i].home, 0x5A, build.host_syms[i].size);
    fill_romdata(part);
    EXPECT_TRUE(homes_hold_their_bytes(part));
}

// Game code names the objects through the set's header: the declarations are
// the globals the fill writes, with their sizes, table members among them.
TEST(HostTables, GameCodeNamesTheObjectsThroughTheHeader) {
    const SyntheticSet& set = synthetic_set();
    const u8* part = romdata_part_of(set.blob);
    fill_romdata(part);
    struct Case {
        const char* name;
        const u8* named;
        std::size_t size;
    };
    const Case cases[] = {
        {"data_02082214", data_02082214, sizeof data_02082214},
        {"ACTOR_DEBUG_NAMES", ACTOR_DEBUG_NAMES, sizeof ACTOR_DEBUG_NAMES},
        {"SUBLEVEL_LEVEL_TABLE", SUBLEVEL_LEVEL_TABLE, sizeof SUBLEVEL_LEVEL_TABLE},
        {"data_02079002", data_02079002, sizeof data_02079002},
        {"data_0208715c", data_0208715c, sizeof data_0208715c},  // in the camera-mode table
        {"data_0208eeee", data_0208eeee, sizeof data_0208eeee},  // in the object-message table
    };
    for (const Case& c : cases) {
        const RomdataHostSym* s = host_sym(c.name);
        EXPECT_EQ(c.named, s->home) << c.name;
        EXPECT_EQ(c.size, s->size) << c.name;
        EXPECT_EQ(std::memcmp(c.named, part + s->offset, c.size), 0) << c.name;
    }
    EXPECT_EQ(data_0208715c, romdata_build().cammod + 400);
}

TEST(HostTables, TablesAreTheConcatenationOfTheirSymbols) {
    const RomdataBuild& build = romdata_build();
    fill_romdata(romdata_part_of(synthetic_set().blob));
    ASSERT_NE(build.cammod, nullptr);
    EXPECT_EQ(build.cammod_size, 1320u);  // 33 records of 40 bytes
    EXPECT_EQ(host_sym("data_02086fcc")->home, build.cammod);
    EXPECT_EQ(host_sym("data_0208715c")->home, build.cammod + 400);  // record 10
    EXPECT_EQ(host_sym("data_0208738c")->home, build.cammod + 960);  // record 24
    EXPECT_EQ(host_sym("data_0208738c")->size, 360u);                // through record 32 at 1280

    ASSERT_NE(build.objmsg, nullptr);
    EXPECT_EQ(build.objmsg_size, 392u);  // 98 entries of 4 bytes
    EXPECT_EQ(host_sym("data_0208eeec")->home, build.objmsg);
    EXPECT_EQ(host_sym("data_0208eeee")->home, build.objmsg + 2);   // inside entry 0
    EXPECT_EQ(host_sym("data_0208f021")->home, build.objmsg + 309);  // inside entry 77
    EXPECT_EQ(build.objmsg[0], 0);
    EXPECT_EQ(build.objmsg[1], 0);

    // The objects that follow each table on the cartridge are ordinary globals.
    auto outside = [](const u8* p, const u8* begin, u32 size) { return p < begin || p >= begin + size; };
    EXPECT_TRUE(outside(host_sym("data_020874f4")->home, build.cammod, build.cammod_size));
    EXPECT_TRUE(outside(host_sym("data_0208f074")->home, build.objmsg, build.objmsg_size));
}

// Each table is alone in a section of its own, exactly its size.
TEST(HostTables, EachTableHasASectionOfItsOwn) {
    std::size_t size = 0;
    u8* image = read_whole_file("/proc/self/exe", &size);
    ASSERT_NE(image, nullptr);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image + header->e_shoff);
    const char* names = reinterpret_cast<const char*>(image + sections[header->e_shstrndx].sh_offset);
    auto find = [&](const char* name) -> const Elf64_Shdr* {
        for (unsigned i = 0; i < header->e_shnum; ++i)
            if (std::strcmp(names + sections[i].sh_name, name) == 0) return &sections[i];
        return nullptr;
    };
    const RomdataBuild& build = romdata_build();
    const Elf64_Shdr* cammod = find(".cammod");
    const Elf64_Shdr* objmsg = find(".objmsg");
    ASSERT_NE(cammod, nullptr);
    ASSERT_NE(objmsg, nullptr);
    EXPECT_EQ(cammod->sh_addr, reinterpret_cast<std::uintptr_t>(build.cammod));
    EXPECT_EQ(cammod->sh_size, 1320u);
    EXPECT_EQ(objmsg->sh_addr, reinterpret_cast<std::uintptr_t>(build.objmsg));
    EXPECT_EQ(objmsg->sh_size, 392u);
    std::free(image);
}

}  // namespace

namespace {

// The hosted scenes' profile records are the game data's objects their rows
// name: the synthetic set holds the title's ("g_profile_QVNT", a module symbol),
// the debug level select's ("g_profile_TITLE", as the game names it), the star
// select's, the game over's and the versus entry's (the demo's module rows),
// the boot scene's, download play's and the minigame menu's ("g_profile_BOOT",
// "g_profile_MULTIBOOT", "g_profile_MINIGAME", main-program objects) and the
// Stage's (a main-program object too, but the Stage is no hosted scene row).
TEST(SceneProfiles, EachHostedRowsRecordIsTheGameDataObjectOfItsName) {
    const SyntheticSet& set = synthetic_set();
    romdata_apply(set.blob.data());
    struct Case {
        u16 id;
        const void* want;
        const char* what;
    };
    const Case cases[] = {
        {1, g_profile_QVNT, "SCENE_TITLE: the module's g_profile_QVNT"},
        {2, g_profile_TITLE, "SCENE_DBGLVLSEL: the module's g_profile_TITLE"},
        {4, g_profile_STAR_SELECT, "SCENE_STAR_SELECT: the module's g_profile_STAR_SELECT"},
        {8, g_profile_GAMEOVER, "SCENE_GAMEOVER: the module's g_profile_GAMEOVER"},
        {6, g_profile_ENTRY, "SCENE_VS_MENU: the module's g_profile_ENTRY"},
        {5, g_profile_MINIGAME, "SCENE_MG_MENU: the main program's g_profile_MINIGAME"},
        {3, nullptr, "the Stage: its object is there, but it is no hosted scene row"},
        {0, g_profile_BOOT, "SCENE_BOOT: the main program's g_profile_BOOT"},
        {360, g_profile_MULTIBOOT, "SCENE_MULTIBOOT: the main program's g_profile_MULTIBOOT"},
        {511, nullptr, "no row"},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<const void*>(hosted_scene_profile(c.id)), c.want) << c.what;
    EXPECT_NE(module_symbol_home(2, "g_profile_QVNT"), nullptr);
}

// The demo's tables of sprite-definition words are rows of the common module:
// after the blob is applied each word holds its icon's console address, which
// no host reader takes; the module's relink makes each the home of its icon,
// a definition that ends inside its own row.
TEST(CommonModuleRelink, TheDemosDefinitionWordsPointAtTheirIconsOnceRelinked) {
    const SyntheticSet& set = synthetic_set();
    romdata_apply(set.blob.data());
    const DataTable<const u32> frames = data_table<const u32>("hud.sprites.meter_frames");
    ASSERT_EQ(frames.count, 9u);
    EXPECT_GE(frames[0], 0x020C0000u) << "a console address of the common module";
    EXPECT_EQ(sprite_definition_at(frames, 0), nullptr);
    relink_ov002();
    for (u32 i = 0; i < frames.count; ++i) {
        const SpriteEntry* icon = sprite_definition_at(frames, i);
        ASSERT_NE(icon, nullptr) << i;
        EXPECT_EQ(icon->end, kSpriteLastEntry) << i;
        EXPECT_EQ(icon->attr2 & 0x3FF, (0x480u + 4 * i) & 0x3FF) << i;
    }
    EXPECT_EQ(sprite_definition_at(frames, 9), nullptr) << "past the table";
}

}  // namespace
