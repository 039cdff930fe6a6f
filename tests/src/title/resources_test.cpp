// The title engine's file cache, particle set, panels and face on the model
// library and the particle engine, with the synthetic model, animations and
// particle archive behind a synthetic slot table: slot kinds, compressed
// slots, damaged files refused, the pool's advance and end, the emitter slots
// and the face's looks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hal/cartridge/fs_catalogue.h"
#include "platform/fixed_memory.h"
#include "src/files/shared_file.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/particle/particle_engine.h"
#include "src/scenes/file_select.h"
#include "src/title/camera.h"
#include "src/title/layers.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"
#include "src/twod/vram_banks.h"
#include "tests/src/models/model_fixture.h"
#include "tests/src/title/file_cache_fixture.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/particle_archive.h"

// ---- The program's cache fixture and cartridge tables ----

namespace file_cache_fixture {
namespace {
// One binding shared by the whole program. It outlives a test, which is why set_slot_ids clears it
// before binding anew.
TestGameData& slot_data() {
    static TestGameData d;
    return d;
}
}  // namespace

// Null only clears, leaving no slot table bound. Otherwise ids must hold kSlots entries; the
// tables passed here are static, so they last as long as the binding.
void set_slot_ids(const u16* ids) {
    slot_data().clear();
    if (ids) slot_data().bind("title.files.slot_ids", ids, title::TitleFiles::kSlots * sizeof(u16));
}

Files& files() {
    static Files f;
    return f;
}
// Gives each slot its usual id, forgets the files and the load and unload records of the test
// before, and then hands the cache its two hooks.
void install() {
    static u16 ids[title::TitleFiles::kSlots];
    for (u32 s = 0; s < title::TitleFiles::kSlots; ++s) ids[s] = file_id(s);
    set_slot_ids(ids);
    files() = Files{};
    title::TitleFiles::Init(loader, unloader);
}
// Changes what the next load returns. A slot already in the cache keeps its old block until it is
// released.
void put(u32 slot, std::vector<u8> bytes) { files().by_id[file_id(slot)] = std::move(bytes); }
// An id without bytes, or a full heap, gives null and is not counted as a load. Otherwise the
// bytes are copied to a fresh block, so relocating it in place leaves the stored file as it was.
void* loader(u32 id) {
    auto it = files().by_id.find(id);
    if (it == files().by_id.end()) return nullptr;
    void* block = Memory::AllocFromHeap(u32(it->second.size()), 4, nullptr);
    if (!block) return nullptr;
    std::memcpy(block, it->second.data(), it->second.size());
    // Records the block's length, since a bare pointer carries none; file_extent reads it back.
    file_extent_note(block, u32(it->second.size()));
    files().loaded.push_back(block);
    return block;
}
void unloader(void* block) {
    // Noted before the free. The tests compare these addresses and must not read through them.
    files().unloaded.push_back(block);
    FreeFileStub(block);
}
}  // namespace file_cache_fixture


namespace resources_test {

using namespace title;
namespace fc = file_cache_fixture;
namespace sm = synthetic_model;
using Bytes = std::vector<u8>;

// Grows the file with zero bytes when the word would end past it, so a patch can also lengthen a
// file.
void put32(Bytes& b, std::size_t at, u32 v) {
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}
// There is no range check here: the caller must keep at + 4 within the file.
u32 get32(const Bytes& b, std::size_t at) {
    u32 v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

Bytes panel_file(u32 n) { return sm::bmd_with_textures(n); }

struct TitleResources : modeltest::ModelTest {
    void SetUp() override {
        ModelTest::SetUp();
        Engine::ResetHooks();
        fc::install();
    }
    // The particle set goes first, then the cached files, then the slot table. The model fixture
    // comes last because its heap holds what the others free.
    void TearDown() override {
        TitleParticles::Delete();
        TitleFiles::ReleaseAll();
        fc::set_slot_ids(nullptr);
        faces.clear();
        // The panels' textures go with this test's heap: a build without the
        // panel file leaves no panel for the tests after.
        testing::internal::CaptureStderr();
        // ReleaseAll has dropped the loader and the slot table is gone, so this build finds no
        // file and clears the panel pointers. The capture hides what it prints about that.
        TitlePanels::Build();
        testing::internal::GetCapturedStderr();
        ModelTest::TearDown();
    }
    // The face tables: faces 0 and 1 (model slots 1 and 2), looks 0-2's joint
    // rows from slot 4 on, the faces' pattern rows from slot 16 on and no
    // texture-transform animation.
    void bind_faces() {
        static const u16 models[] = {0, 1, 2};
        // Three slots per look, so look n starts at 4 + 3n: look 2 has slots 10 to 12. The pattern
        // table is three per face instead, and face 1 starts at 19.
        static const u16 joints[] = {4, 5, 6, 7, 8, 9, 10, 11, 12};
        static const u16 patterns[] = {16, 17, 18, 19, 20, 21};
        // Three null entries for each of three looks, which a build accepts as having no such
        // animation.
        static const P32<u8> srt[9] = {};
        faces.bind("title.faces.model_slots", models)
            .bind("title.faces.joint_slots", joints)
            .bind("title.faces.pattern_slots", patterns)
            .bind("title.faces.srt_anims", srt);
    }
    TestGameData faces;
    static size_t loads() { return fc::files().loaded.size(); }
    static const std::vector<void*>& unloaded() { return fc::files().unloaded; }
};

// ---- File cache ----

TEST_F(TitleResources, SlotZeroAndSlotsPastTheCacheLoadNothing) {
    // Every slot but 0 has a file to load, so the nulls below come from the slot check and not
    // from an absent file.
    for (u32 s = 1; s < TitleFiles::kSlots; ++s) fc::put(s, Bytes(64, 1));
    EXPECT_EQ(TitleFiles::Get(0), nullptr);
    EXPECT_EQ(TitleFiles::Get(46), nullptr);
    EXPECT_EQ(TitleFiles::Get(0xFFFFFFFFu), nullptr);
    TitleFiles::Release(46);
    EXPECT_EQ(loads(), 0u);
    EXPECT_TRUE(unloaded().empty());
}

TEST_F(TitleResources, ASlotWhoseIdIsZeroNamesNoFileAndAsksNoLoader) {
    // Static because the table stays bound after this function returns, until TearDown clears it.
    static u16 ids[TitleFiles::kSlots];
    for (u32 s = 0; s < TitleFiles::kSlots; ++s) ids[s] = fc::file_id(s);
    ids[23] = 0;
    fc::set_slot_ids(ids);
    // The file is stored under the slot's usual id, so only the zero in the table keeps it from
    // loading. Slot 24 holds the same bytes and shows that the loader still works.
    fc::put(23, Bytes(40, 7));
    fc::put(24, Bytes(40, 7));
    testing::internal::CaptureStderr();
    EXPECT_EQ(TitleFiles::Get(23), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[title] file slot 23 names no file; nothing is loaded\n");
    EXPECT_EQ(loads(), 0u);
    EXPECT_NE(TitleFiles::Get(24), nullptr);
    EXPECT_EQ(loads(), 1u);
}

TEST_F(TitleResources, EachSlotKindIsRelocatedByItsKindAndKept) {
    fc::put(1, sm::bmd());
    fc::put(22, sm::bmd());
    fc::put(4, sm::bca(4, 0, 0, 0x800));
    fc::put(16, sm::btp());
    fc::put(23, Bytes(40, 7));
    struct Case {
        u32 slot;
        bool (*checked)(const void*);
    } const cases[] = {
        {1, bmd_is_relocated}, {22, bmd_is_relocated}, {4, bca_is_checked}, {16, btp_is_checked}, {23, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // Get is called twice per case, but the count may rise by one only: the second call has to
        // come from the cache.
        const size_t before = loads();
        void* block = TitleFiles::Get(c.slot);
        ASSERT_NE(block, nullptr);
        // The plain slot 23 has no check of its kind; its content is compared after the loop
        // instead.
        if (c.checked) EXPECT_TRUE(c.checked(block));
        EXPECT_EQ(TitleFiles::Get(c.slot), block) << "a loaded slot is kept";
        EXPECT_EQ(loads(), before + 1);
    }
    EXPECT_EQ(static_cast<u8*>(TitleFiles::Peek(23))[39], 7) << "a plain slot is the file as loaded";
    // One unload for slot 4 and four for the slots still held make five, so ReleaseAll doesn't
    // unload the released slot again.
    TitleFiles::Release(4);
    EXPECT_EQ(TitleFiles::Peek(4), nullptr);
    EXPECT_EQ(unloaded().size(), 1u);
    TitleFiles::ReleaseAll();
    EXPECT_EQ(unloaded().size(), 5u);
    // Slot 1's file is still in the fixture, so null here means there is no loader left to ask.
    // Init has to run before the cache can load again.
    EXPECT_EQ(TitleFiles::Get(1), nullptr) << "ReleaseAll clears the hooks";
}

TEST_F(TitleResources, DamagedModelAndAnimationFilesAreRefusedAndUnloaded) {
    Bytes model = sm::bmd();
    put32(model, 0x18, u32(model.size()) + 64);  // the texture table past the file
    Bytes anim = sm::bca(4, 0, 0, 0x800);
    // Cut to half, the animation's header describes more than the file holds.
    anim.resize(anim.size() / 2);
    Bytes pattern = sm::btp();
    pattern.resize(20);
    fc::put(2, model);
    fc::put(5, anim);
    fc::put(17, pattern);
    for (u32 slot : {2u, 5u, 17u}) {
        SCOPED_TRACE(slot);
        // Each refusal must leave the slot empty and return exactly one block, the one just
        // loaded. Otherwise a later Get could hand out the damaged file.
        const size_t before = unloaded().size();
        EXPECT_EQ(TitleFiles::Get(slot), nullptr);
        EXPECT_EQ(TitleFiles::Peek(slot), nullptr);
        ASSERT_EQ(unloaded().size(), before + 1);
        EXPECT_EQ(unloaded().back(), fc::files().loaded.back()) << "the refused file goes back to the unloader";
    }
}

TEST_F(TitleResources, ACompressedSlotKeepsOnlyTheDecodedBlock) {
    Bytes data(300);
    // A pattern of period 7 that rises by one every 50 bytes, so it repeats enough to compress but
    // not so evenly that a misplaced copy would go unseen.
    for (size_t i = 0; i < data.size(); ++i) data[i] = u8(i % 7 + (i / 50));
    fc::put(38, ::lz77_compress(data));
    void* block = TitleFiles::Get(38);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(loads(), 1u);
    // Only the addresses are compared, as the loaded block has already been given back.
    EXPECT_NE(block, fc::files().loaded[0]);
    EXPECT_EQ(unloaded(), std::vector<void*>{fc::files().loaded[0]}) << "the compressed file is unloaded at once";
    EXPECT_EQ(std::memcmp(block, data.data(), data.size()), 0);
    // The decoded block gets an extent of its own, the 300 bytes of the data and not the
    // compressed length.
    EXPECT_EQ(file_extent(block), 300u);
    TitleFiles::Release(38);
    EXPECT_EQ(unloaded().size(), 2u);
    EXPECT_EQ(unloaded().back(), block) << "releasing the slot frees the decoded block through the unloader";
}

TEST_F(TitleResources, ADamagedCompressedSlotIsRefused) {
    Bytes data(200, 0x5A);
    const Bytes good = ::lz77_compress(data);
    Bytes longer = good;  // the header claims more than the stream holds
    // Bytes 1 to 3 of the header are the decoded size, low byte first. 200 is C8 00 00; this makes
    // it 0x0FFF, 4095 bytes, and the next case makes it 0xFFFFFF.
    longer[1] = 0xFF;
    longer[2] = 0x0F;
    Bytes huge = good;  // more than the heap could hold
    huge[1] = huge[2] = huge[3] = 0xFF;
    Bytes cut(good.begin(), good.begin() + good.size() / 2);
    // Two bytes, shorter than the four-byte header itself.
    const Bytes tiny = {0x10, 0x05};
    const Bytes* cases[] = {&longer, &huge, &cut, &tiny};
    for (const Bytes* c : cases) {
        SCOPED_TRACE(c->size());
        fc::put(40, *c);
        const size_t before = unloaded().size();
        EXPECT_EQ(TitleFiles::Get(40), nullptr);
        EXPECT_EQ(TitleFiles::Peek(40), nullptr);
        EXPECT_EQ(unloaded().size(), before + 1) << "the compressed file is unloaded";
    }
}

// ---- Particles ----

TEST_F(TitleResources, ThePoolAdvancesByNPlusNMod4AndRefusesPastItsEnd) {
    TitleParticles::Init();  // no resource in slot 23: effects are off
    const u32 start = TitleParticles::PoolCursor();
    // 60 + 240 + 13600 = 13900 bytes are taken before the first request below.
    EXPECT_EQ(start, 60u + 2 * 120 + 200 * 68) << "the engine, two emitters and 200 particles";
    // The advance is n plus its remainder by 4: 3 moves 3 + 3 = 6, 6 moves 6 + 2 = 8, and 8 moves
    // 8. It is not a rounding up to a multiple of 4.
    struct Step {
        u32 n, advance;
    } const steps[] = {{8, 8}, {3, 6}, {6, 8}, {1, 2}, {0, 0}};
    u32 at = start;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.n);
        u8* p = static_cast<u8*>(TitleParticles::PoolAlloc(s.n));
        EXPECT_EQ(TitleParticles::PoolCursor(), at + s.advance);
        // A request for 0 bytes returns the cursor without moving it, so the block just handed out
        // starts one advance below.
        EXPECT_EQ(p, static_cast<u8*>(TitleParticles::PoolAlloc(0)) - s.advance);
        at += s.advance;
    }
    const u32 room = TitleParticles::kPoolBytes - at;
    // The refused request comes first on purpose: if it moved the cursor, the exact remainder
    // would no longer fit on the next try.
    EXPECT_EQ(TitleParticles::PoolAlloc(room + 1), nullptr);
    EXPECT_EQ(TitleParticles::PoolCursor(), at) << "a refused request moves nothing";
    EXPECT_NE(TitleParticles::PoolAlloc(room), nullptr);
    EXPECT_EQ(TitleParticles::PoolAlloc(1), nullptr);
}

TEST_F(TitleResources, EmittersStartOnlyInFreeSlotsAndTexturesTakeTheLowEnd) {
    // The texture and texture palette banks are set for the upload that SetVram makes, and set
    // back to 0 at the end so later tests don't inherit them.
    GX::SetBankForTex(0x3);
    GX::SetBankForTexPltt(0x10);
    fc::put(23, particle_fixture::archive({particle_fixture::EffectSpec{}}, 1));
    TitleParticles::Init();
    ParticleEngine* engine = TitleParticles::Manager();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->effectCount, 1u);
    // Two different places, so the position tells which start made the emitter: x stays 4096 when
    // the second start on slot 0 is ignored.
    const Vec3 a{4096, 0, 0}, b{0, 8192, 0};
    TitleParticles::Start(0, &a);
    ParticleEmitter* first = TitleParticles::Emitter(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->state & 2u, 2u);
    TitleParticles::Start(0, &b);
    EXPECT_EQ(TitleParticles::Emitter(0), first) << "an occupied slot starts nothing";
    EXPECT_EQ(first->position.x, a.x);
    EXPECT_EQ(TitleParticles::Emitter(1), nullptr);
    TitleParticles::Start(1, &b);
    EXPECT_NE(TitleParticles::Emitter(1), nullptr);
    TitleParticles::StopAll();
    EXPECT_EQ(TitleParticles::Emitter(0), nullptr);
    EXPECT_EQ(TitleParticles::Emitter(1), nullptr);
    // Sets the next free texel offset to 0x2000. SetVram has to come after it, since it places the
    // first image there.
    TexMemory::Begin(0x2000, 0x100);
    TitleParticles::SetVram();
    EXPECT_EQ(engine->textures.get()[0].imageOffset, 0x2000u) << "texels from the next free texel offset up";
    // Deleting the set also releases its resource file, so slot 23 is empty afterwards.
    TitleParticles::Delete();
    EXPECT_EQ(TitleFiles::Peek(23), nullptr);
    EXPECT_EQ(TitleParticles::Manager(), nullptr);
    GX::SetBankForTex(0);
    GX::SetBankForTexPltt(0);
}

// ---- Panels ----

TEST_F(TitleResources, PanelsComeFromTheEntriesOfThePanelFile) {
    fc::put(TitlePanels::kFileSlot, panel_file(11));
    TitlePanels::Build();
    void* file = TitleFiles::Peek(TitlePanels::kFileSlot);
    ASSERT_NE(file, nullptr);
    const auto* h = static_cast<const BmdHeader*>(file);
    for (u32 i = 0; i < TitlePanels::kPanels; ++i) {
        SCOPED_TRACE(i);
        // The expected values are read from the same relocated file, so equal pointers show that a
        // panel refers to the cached file's bytes and holds no copy. Releasing the file would
        // leave the panels dangling.
        Texture* t = TitlePanels::Panel(i);
        ASSERT_NE(t, nullptr);
        const BmdTexture& e = bmd_ptr<const BmdTexture>(h->textures)[i];
        const BmdPalette& p = bmd_ptr<const BmdPalette>(h->palettes)[i];
        EXPECT_EQ(t->format, (e.teximage_param >> 26) & 7);
        EXPECT_EQ(t->format, 3u) << "the synthetic picture's 16 colours";
        EXPECT_EQ(t->texels.get(), bmd_ptr<const u8>(e.data));
        EXPECT_EQ(t->palette.get(), bmd_ptr<const u8>(p.data));
        // A palette colour takes two bytes, so the count is half the palette's size.
        EXPECT_EQ(t->colours, p.size / 2);
        EXPECT_EQ(t->texel_bytes, 32u);
        EXPECT_EQ(t->flags, 3u);
    }
}

TEST_F(TitleResources, PanelEntriesOutsideTheFileAreNotBound) {
    Bytes few = panel_file(4);
    Bytes oversized = panel_file(11);
    // Entry 5 says 128 x 128 texels of 4 bits: 8 KiB, past the file.
    const u32 e5 = get32(oversized, 0x18) + 5 * 20;
    // Clears the two three-bit size fields and puts 4 in each: 8 << 4 = 128 texels a side, 128 *
    // 128 / 2 = 8192 bytes. The format bits are left as they are.
    put32(oversized, e5 + 16, (get32(oversized, e5 + 16) & ~(0x3Fu << 20)) | (4u << 20) | (4u << 23));
    fc::put(TitlePanels::kFileSlot, few);
    TitlePanels::Build();
    EXPECT_NE(TitlePanels::Panel(3), nullptr);
    EXPECT_EQ(TitlePanels::Panel(4), nullptr) << "entries 4-10 are past the file's four";
    // Without the release the cache would keep the four-entry file and the second build would
    // never see the new one.
    TitleFiles::Release(TitlePanels::kFileSlot);
    fc::put(TitlePanels::kFileSlot, oversized);
    TitlePanels::Build();
    Texture* t5 = TitlePanels::Panel(5);
    // An entry that exists but has bad texels still gives a panel, with flags 0 and no texels. An
    // entry past the table, like 4 above, gives no panel at all.
    ASSERT_NE(t5, nullptr);
    EXPECT_EQ(t5->flags, 0u) << "a panel whose texels leave the file uploads nothing";
    EXPECT_EQ(t5->texels.get(), nullptr);
    EXPECT_EQ(TitlePanels::Panel(6)->flags, 3u);
    void* file = TitleFiles::Peek(TitlePanels::kFileSlot);
    // A failed bind also empties the panel, which was good until now: its flags fall from 3 to 0.
    // Binding it to entry 2 makes it usable again.
    EXPECT_FALSE(TitlePanels::Bind(6, file, 11)) << "entry 11 is past the table";
    EXPECT_EQ(TitlePanels::Panel(6)->flags, 0u);
    EXPECT_TRUE(TitlePanels::Bind(6, file, 2));
    EXPECT_EQ(TitlePanels::Panel(6)->flags, 3u);
    EXPECT_FALSE(TitlePanels::Bind(11, file, 2));
}

// ---- Face ----

TEST_F(TitleResources, FaceZeroAlternatesItsLookAndBuildsFromItsRows) {
    bind_faces();
    fc::put(1, sm::bmd());
    fc::put(2, sm::bmd());
    for (u32 s = 4; s <= 12; ++s) fc::put(s, sm::bca(4, 0, 0, 0x800));
    for (u32 s = 16; s <= 21; ++s) fc::put(s, sm::btp());
    // Face 0 takes look 2 for variant 0 and look 0 for variants 1 and 2; face 1 takes look 1. The
    // joints start at 4 + 3 * look, the patterns at 16 + 3 * face.
    struct Case {
        u32 face, variant, look, first_joint, first_pattern;
    } const cases[] = {{0, 0, 2, 10, 16}, {0, 1, 0, 4, 16}, {0, 2, 0, 4, 16}, {1, 0, 1, 7, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " variant " << c.variant);
        EXPECT_EQ(TitleFace::Look(c.face, c.variant), c.look);
        ModelInstance* m = TitleFace::Build(c.face, c.variant);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->flags & 6, 6) << "in-betweens and cross-fades";
        ASSERT_EQ(m->joint_count, 3u);
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(m->joint_anims[i].get(), TitleFiles::Peek(c.first_joint + i));
            EXPECT_EQ(m->pattern_anims[i].get(), TitleFiles::Peek(c.first_pattern + i));
            // Two nulls would pass the comparison above, so the pointer is checked for itself as
            // well.
            EXPECT_NE(m->joint_anims[i].get(), nullptr);
        }
        for (u32 i = 0; i < 2; ++i) {
            const MaterialRecord& mat = m->render->materials[i];
            // The upper colour of the word, 15855 = 15 + 15 * 32 + 15 * 1024, is 15 in each of
            // red, green and blue.
            EXPECT_EQ((mat.dif_amb >> 16) & 0x7FFF, 15855u);
            EXPECT_EQ(mat.polygon_attr & 0x3F, 0x23u) << "toon mode, lights 0 and 1";
        }
        // The instance points into the cached files, so it is deleted before their slots are
        // released. The sweep then finds every slot empty, so the next case starts with fresh
        // loads.
        ModelInstance::Delete(m);
        TitleFace::ReleaseSlots(c.face, c.variant);
        for (u32 s = 1; s < TitleFiles::kSlots; ++s) EXPECT_EQ(TitleFiles::Peek(s), nullptr) << s;
    }
    EXPECT_EQ(TitleFace::Build(2, 0), nullptr) << "face 2 is past the tables";
}

TEST_F(TitleResources, AFaceWhoseTextureTransformLiesOutsideTheGameDataIsNotBuilt) {
    bind_faces();
    // Look 1's second animation lies in no object of the game data.
    static P32<u8> srt[9] = {};
    // Three entries per look, so look 1's second is 3 * 1 + 1 = 4. The heap block is readable
    // memory but belongs to no bound table, which is what the build has to notice.
    srt[4] = static_cast<u8*>(Engine::AllocZeroed(64));
    faces.bind("title.faces.srt_anims", srt);
    fc::put(2, sm::bmd());
    testing::internal::CaptureStderr();
    EXPECT_EQ(TitleFace::Build(1, 0), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[title] face 1 (look 1): a texture-transform animation lies outside the game data; no face "
                       "is built"),
              std::string::npos)
        << log;
    // The static table stays bound until TearDown, so the entry is cleared and doesn't keep a
    // freed pointer.
    Engine::Free(srt[4].get());
    srt[4] = nullptr;
}

TEST_F(TitleResources, TheFaceLoadsItsModelEmittersAndBillboardsAndUnloadsThem) {
    bind_faces();
    fc::put(1, sm::bmd());
    for (u32 s = 4; s <= 12; ++s) fc::put(s, sm::bca(4, 0, 0, 0x800));
    for (u32 s = 16; s <= 21; ++s) fc::put(s, sm::btp());
    fc::put(23, particle_fixture::archive({particle_fixture::EffectSpec{}}, 1));
    TitleParticles::Init();
    auto* face = static_cast<TitleFaceWords*>(Engine::AllocZeroed(sizeof(TitleFaceWords)));
    face->index = 0;
    face->variants[0] = 1;  // look 0
    TitleFace::Load(face, 0x1234);
    ASSERT_EQ(face->loaded, 1u);
    ASSERT_NE(face->model.get(), nullptr);
    EXPECT_EQ(face->zoom, 4096);
    EXPECT_NE(TitleParticles::Emitter(0), nullptr);
    EXPECT_NE(TitleParticles::Emitter(1), nullptr);
    EXPECT_NE(TitleFiles::Peek(4), nullptr) << "look 0's joint row";
    // The depths are -50.0 in fx32, which is -50 * 4096 = -204800, and 255 units to either side of
    // it, so the three billboards are never at equal depth.
    struct Want {
        u16 polygon_id;
        fx32 depth;
        u32 flags;
    } const want[3] = {{20, -205055, 2}, {21, -204800, 2}, {22, -204545, 1}};
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Billboard* b = face->billboards[i].get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->polygon_id, want[i].polygon_id);
        EXPECT_EQ(b->depth, want[i].depth);
        EXPECT_EQ(b->flags & 3u, want[i].flags);
        // The centre of the 256 x 192 screen in fx32.
        EXPECT_EQ(b->x, 128 << 12);
        EXPECT_EQ(b->y, 96 << 12);
        EXPECT_EQ(b->width, 256);
    }
    // Load's second argument ends up in the middle billboard.
    EXPECT_EQ(face->billboards[1]->values[0], 0x1234u);
    EXPECT_EQ(face->billboards[1]->word1, 32u);
    EXPECT_EQ(face->billboards[1]->words[0], 65540u);
    EXPECT_EQ(face->billboards[0]->word1, 3u) << "the others keep their display word";
    EXPECT_EQ(face->billboards[2]->alpha, 1 << 12);
    // Loading again unloads first: the same slots, nothing loaded twice.
    const size_t loads_before = loads();
    TitleFace::Load(face, 0x1234);
    // One model, three joint and three pattern files make seven. The particle file stays loaded,
    // as it belongs to the particle set and not to the face.
    EXPECT_EQ(loads(), loads_before + 7) << "the model and six animations again, after their release";
    TitleFace::Unload(face);
    EXPECT_EQ(face->loaded, 0u);
    EXPECT_EQ(face->model.get(), nullptr);
    // The sweep stops at 21 because slot 23 holds the particle file, which TearDown gives back
    // with the particle set.
    for (u32 s = 1; s <= 21; ++s) EXPECT_EQ(TitleFiles::Peek(s), nullptr) << s;
    for (const auto& b : face->billboards) EXPECT_EQ(b.get(), nullptr);
    TitleFace::Unload(face);  // not loaded: nothing
    EXPECT_EQ(face->loaded, 0u);
}

// ---- Damaged files ----

// The loader of the damaged-file test: each file at the end of a room whose
// next page faults.
struct Room {
    static constexpr std::size_t kRoom = 1 << 16;
    u8* room = nullptr;
    Bytes file;
};
// Global because the cache's loader is a plain function that is passed only an id. The test puts
// the next damaged file here before it asks for one.
Room g_room;
void* room_loader(u32) {
    if (g_room.file.size() > Room::kRoom) return nullptr;
    // The length is rounded up to 4 so the file starts on a word. A 10-byte file starts 12 bytes
    // before the end, leaving two bytes between it and the faulting page.
    u8* at = g_room.room + Room::kRoom - ((g_room.file.size() + 3) & ~std::size_t{3});
    std::memcpy(at, g_room.file.data(), g_room.file.size());
    file_extent_note(at, u32(g_room.file.size()));
    return at;
}
void room_unloader(void* block) {
    const u8* b = static_cast<const u8*>(block);
    // A block outside the room is one the cache allocated itself, such as a decoded stream, and
    // goes back to the heap.
    if (b < g_room.room || b >= g_room.room + Room::kRoom) {
        FreeFileStub(block);
        return;
    }
    // The room is not heap memory and the next file reuses its addresses, so what was noted about
    // this block is forgotten. A stale note would make the next file pass as already checked.
    model_file_forget(block);
    bca_forget(block);
    btp_forget(block);
    file_extent_forget(block);
}

// Returns a copy with one of four kinds of damage: cut short, a few bytes changed, one word
// replaced, or one halfword near the start replaced. Some copies come out unharmed, for instance
// when the cut keeps the full length.
Bytes damage_file(const Bytes& good, std::mt19937& rng) {
    Bytes b = good;
    switch (rng() % 4) {
    case 0: b.resize(rng() % (b.size() + 1)); break;
    case 1:
        for (int i = 0, n = 1 + int(rng() % 8); i < n && !b.empty(); ++i) b[rng() % b.size()] = u8(rng());
        break;
    case 2: {
        // A header word (or a texture or palette table word) pointed anywhere.
        const std::size_t at = rng() % 2 ? 4 * (rng() % 15) : b.size() - 4 * (1 + rng() % 120);
        // Half of the values are arbitrary and half lie below 0x400, so some offsets are wild and
        // others land in or just past the file, where a range check is harder to get right.
        const u32 v = rng() % 2 ? u32(rng()) : u32(rng() % 0x400);
        if (at + 4 <= b.size()) std::memcpy(&b[at], &v, 4);
        break;
    }
    default: {
        const std::size_t at = 2 * (rng() % 18);
        const u16 v = u16(rng() % 2 ? rng() : 0xFFFF);
        if (at + 2 <= b.size()) std::memcpy(&b[at], &v, 2);
        break;
    }
    }
    return b;
}

TEST_F(TitleResources, DamagedCachedFilesNeverReachPastTheirBytes) {
    const std::size_t page = page_size();
    g_room.room = static_cast<u8*>(low_map(Room::kRoom + page));
    ASSERT_NE(g_room.room, nullptr);
    // A read that runs on past the room faults and ends the test run, so the loop needs no
    // expectation about overreads.
    ASSERT_TRUE(mem_protect(g_room.room + Room::kRoom, page, MemProt::None));
    Bytes stream_data(600);
    for (size_t i = 0; i < stream_data.size(); ++i) stream_data[i] = u8((i * 7) % 13 + i / 100);
    const Bytes good[3] = {sm::bca(6, 0x40, 0x400, 0x800), ::lz77_compress(stream_data), panel_file(11)};
    const u32 slots[3] = {4, 38, TitlePanels::kFileSlot};
    // A fixed seed, so the same 1000 files come in the same order on each run and a failure can be
    // repeated.
    std::mt19937 rng(88);
    // The model is undamaged and is built once; the animations alone are damaged.
    void* model = load_bmd(sm::bmd());
    int accepted[3] = {}, refused[3] = {};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i) {
        const int kind = i % 3;
        g_room.file = damage_file(good[kind], rng);
        // Init is needed on each round because ReleaseAll at the end of the last one dropped the
        // hooks.
        TitleFiles::Init(room_loader, room_unloader);
        if (kind == 2) {
            TitlePanels::Build();
            bool any = false;
            for (u32 p = 0; p < TitlePanels::kPanels; ++p) {
                const Texture* t = TitlePanels::Panel(p);
                // A panel without flags counts as refused and is not read. For the others every
                // texel and palette byte is added up, just to touch it.
                if (!t || !t->flags) continue;
                any = true;
                u32 sum = 0;
                for (u32 k = 0; k < t->texel_bytes; ++k) sum += t->texels.get()[k];
                for (u32 k = 0; k < t->palette_bytes; ++k) sum += t->palette.get()[k];
                (void)sum;
            }
            ++(any ? accepted : refused)[2];
        } else if (void* file = TitleFiles::Get(slots[kind])) {
            ++accepted[kind];
            if (kind == 0) {
                static P32<u8> table[1];
                table[0] = static_cast<u8*>(file);
                ModelInstance* m = ModelInstance::New(model, ModelInstance::kInBetween | ModelInstance::kUploaded);
                ASSERT_NE(m, nullptr);
                m->SetJointAnims(table, 1);
                ModelInstance::StartJointAnim(m, 0, 0);
                // Passing the check at load is not enough: the accepted animation is played, so
                // reads made during playback meet the faulting page too.
                for (int k = 0; k < 12; ++k) ModelInstance::Update(m, nullptr);
                ModelInstance::Delete(m);
            } else {
                u32 sum = 0;
                // The extent is that of the decoded block, so the loop reads exactly what the
                // cache says it holds.
                const u32 n = file_extent(file);
                for (u32 k = 0; k < n; ++k) sum += static_cast<const u8*>(file)[k];
                (void)sum;
            }
        } else {
            ++refused[kind];
        }
        // Must come before the next round, whose loader overwrites the same room.
        TitleFiles::ReleaseAll();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // Both outcomes have to occur for each kind. If every file were refused, the reads above would
    // never run; if none were, the damage would prove nothing.
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(refused[k], 0) << "kind " << k;
        EXPECT_GT(accepted[k], 0) << "kind " << k;
    }
    EXPECT_NE(err.find("title file slot"), std::string::npos) << "a refusal names the slot and file";
}

}  // namespace resources_test
