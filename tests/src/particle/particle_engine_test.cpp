// The particle engine over synthetic archives: effects emit, move and draw for
// a number of frames and the frame's triangle list is compared with a table of
// the quads expected at chosen frames; the emission rules (fractional rates,
// even spacing, pool limits, self-terminating effects, alpha 0, draw type 3)
// and the refusal of damaged archives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "src/framework/heap.h"
#include "src/particle/particle_engine.h"
#include "src/particle/particle_services.h"
#include "src/twod/twod_game.h"
#include "tests/render/gx/gx_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/particle_archive.h"

// The compression tag, bound under its key as a cartridge binds it.
namespace {
const u8 kTag[4] = {'P', 'K', 'D', 0x10};
struct TagData {
    TestGameData data;
    TagData() { data.bind("particle.compression_tag", kTag); }
} g_tag_data;
}  // namespace

namespace {

using namespace particle_fixture;
using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// ---- The pool: a bump allocator over a host static (below 4 GiB) ----

alignas(16) u8 g_pool[1 << 18];
u32 g_pool_used = 0;
void* pool_alloc(u32 size) {
    size = (size + 3) & ~3u;
    if (g_pool_used + size > sizeof g_pool) return nullptr;
    void* p = g_pool + g_pool_used;
    g_pool_used += size;
    return p;
}

u32 g_image_cursor = 0;
u32 image_alloc(u32 size, u32) {
    const u32 at = g_image_cursor;
    g_image_cursor += size;
    return at;
}
u32 g_palette_cursor = 0;
u32 palette_alloc(u32 size, u32) {
    const u32 at = g_palette_cursor;
    g_palette_cursor += (size + 7) & ~7u;
    return at;
}

// The archive in low memory (game data points at it).
alignas(16) u8 g_archive[8192];
const u8* place(const std::vector<u8>& bytes) {
    EXPECT_LE(bytes.size(), sizeof g_archive);
    std::memcpy(g_archive, bytes.data(), bytes.size());
    return g_archive;
}

Matrix4x3 identity() {
    Matrix4x3 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    return m;
}

class ParticleTest : public gxtest::GxTest {
protected:
    void SetUp() override {
        gxtest::clear_texture_memory();
        texcache_flush();
        GxTest::SetUp();
        io_write(0x04000580, 0xBFFF0000, 4);  // VIEWPORT: the whole 256 x 192 screen
        twod_game_state() = {};
        twod_game_state().bgCopyChannel = -1;
        twod_game_state().tex = {0x06800000, 0x80000, 0, 0x06880000};
        g_pool_used = 0;
        g_image_cursor = 0x100;
        g_palette_cursor = 0;
        particle_random_state() = 12345;
    }

    ParticleEngine* engine_with(const std::vector<u8>& bytes, u32 emitters = 8, u32 particles = 64) {
        ParticleEngine* e = ParticleEngine::Create(&pool_alloc, emitters, particles, 8, 10);
        EXPECT_TRUE(ParticleEngine::LoadArchive(e, place(bytes), static_cast<u32>(bytes.size())));
        ParticleEngine::LoadTextures(e, &image_alloc);
        ParticleEngine::LoadPalettes(e, &palette_alloc);
        return e;
    }

    // One frame: the 3D frame starts, the engine steps and draws.
    void frame(ParticleEngine* e, const Matrix4x3& view) {
        gx_reset();
        gxtest::cmd(0x10, {0});
        gxtest::cmd(0x15);
        gxtest::cmd(0x10, {1});
        gxtest::cmd(0x15);
        ParticleEngine::UpdateAll(e);
        ParticleEngine::DrawAll(e, &view);
    }
};

// The screen box of a quad, in host-picture pixels.
struct Box {
    float x0, y0, x1, y1;
};
Box box_of(const FrameTriangle& a, const FrameTriangle& b) {
    Box r{1e9f, 1e9f, -1e9f, -1e9f};
    for (const FrameTriangle* t : {&a, &b})
        for (const FrameVertex& v : t->v) {
            r.x0 = std::min(r.x0, v.x);
            r.y0 = std::min(r.y0, v.y);
            r.x1 = std::max(r.x1, v.x);
            r.y1 = std::max(r.y1, v.y);
        }
    return r;
}
// The expected box of a quad centred at clip (cx, cy) with half size hw, hh.
Box expected_box(double cx, double cy, double hw, double hh) {
    const double W = ppu_3d_width(), H = ppu_3d_height(), L = ppu_3d_left();
    auto sx = [&](double x) { return static_cast<float>((x + 1) * 0.5 * W + L); };
    auto sy = [&](double y) { return static_cast<float>((1 - (y + 1) * 0.5) * H); };
    return {sx(cx - hw), sy(cy + hh), sx(cx + hw), sy(cy - hh)};
}

TEST_F(ParticleTest, APointEffectEmitsMovesAndDrawsForFrames) {
    EffectSpec fx;
    fx.speed_along = 256;  // (255 x 256) >> 8 = 255 a frame along +y
    fx.colour = 0x001F;
    ParticleEngine* e = engine_with(archive({fx}));
    const Vec3 at{-2048, -2048, 0};
    ASSERT_NE(ParticleEngine::CreateEmitter(e, 0, &at), nullptr);
    static const Matrix4x3 view = identity();

    // Frame -> the ages of the living particles, newest first, and the polygon
    // ids they were drawn with (8 to 10 in turn, one per particle drawn).
    struct Expect {
        int frame;
        std::vector<int> ages;
        std::vector<int> ids;
    };
    const Expect table[] = {
        {1, {1}, {8}},
        {2, {1, 2}, {9, 10}},
        {4, {1, 2, 3, 4}, {8, 9, 10, 8}},    // frame 3 drew three: ids 8, 9, 10
        {6, {1, 2, 3, 4}, {10, 8, 9, 10}},   // frame 5 drew four: 9, 10, 8, 9
    };
    int done = 0;
    for (const Expect& x : table) {
        while (done < x.frame) {
            frame(e, view);
            ++done;
        }
        SCOPED_TRACE(x.frame);
        int n = 0;
        const FrameTriangle* list = raster_frame_triangles(&n);
        ASSERT_EQ(n, static_cast<int>(2 * x.ages.size()));
        for (std::size_t k = 0; k < x.ages.size(); ++k) {
            const FrameTriangle& a = list[2 * k];
            const FrameTriangle& b = list[2 * k + 1];
            const Box got = box_of(a, b);
            // Scale (255 x 512) >> 8 = 510 with no randomness: a half size of 510/4096.
            const Box want = expected_box(-0.5, -0.5 + 255.0 * x.ages[k] / 4096, 510.0 / 4096, 510.0 / 4096);
            EXPECT_NEAR(got.x0, want.x0, 0.05) << k;
            EXPECT_NEAR(got.x1, want.x1, 0.05) << k;
            EXPECT_NEAR(got.y0, want.y0, 0.05) << k;
            EXPECT_NEAR(got.y1, want.y1, 0.05) << k;
            EXPECT_EQ(a.alpha, 31) << k;
            EXPECT_EQ(a.poly_id, x.ids[k]) << k;
            EXPECT_EQ(a.face, 3) << k;
            EXPECT_EQ(a.v[0].colour & 0xFFFFFF, 0xFF0000u) << k;  // red
            // The bound texture: image at 0x100, 8 x 8, format 7.
            EXPECT_EQ(a.teximage_param, (0x100u >> 3) | 7u << 26 | 1u << 30) << k;
            EXPECT_EQ(a.tex_width, 8) << k;
        }
    }
    EXPECT_EQ(static_cast<u32>(io_read(0x04000060, 2)) & 0x3008u, 0x8u);
}

TEST_F(ParticleTest, FractionalRatesAndEvenSpacing) {
    EffectSpec fx;
    fx.rate = 0x1800;
    ParticleEngine* e = engine_with(archive({fx}));
    const Vec3 at{0, 0, 0};
    ParticleEmitter* em = ParticleEngine::CreateEmitter(e, 0, &at);
    ASSERT_NE(em, nullptr);
    const u32 expected[] = {1, 2, 1, 2, 1};
    u32 before = em->particles.count;
    for (u32 want : expected) {
        ParticleEngine::EmitNow(e, em);
        EXPECT_EQ(em->particles.count - before, want);
        before = em->particles.count;
    }

    // Volume 3, four at a time on a circle of radius 4096 in the x-y plane.
    EffectSpec ring;
    ring.flags = 3;
    ring.rate = 0x4000;
    ring.radius = 4096;
    g_pool_used = 0;
    e = engine_with(archive({ring}));
    em = ParticleEngine::CreateEmitter(e, 0, &at);
    ParticleEngine::EmitNow(e, em);
    ASSERT_EQ(em->particles.count, 4u);
    // Pushed at the front: the list holds the last emitted first.
    const s32 want[4][2] = {{-4096, 0}, {0, -4096}, {4096, 0}, {0, 4096}};
    int i = 0;
    for (ParticleLink* l = em->particles.first.get(); l; l = l->next.get(), ++i) {
        const auto* p = reinterpret_cast<const Particle*>(l);
        EXPECT_NEAR(p->offset.x, want[i][0], 2) << i;
        EXPECT_NEAR(p->offset.y, want[i][1], 2) << i;
        EXPECT_EQ(p->offset.z, 0) << i;
    }
}

TEST_F(ParticleTest, PoolLimitsAndSelfTerminatingEffects) {
    EffectSpec fx;
    EffectSpec self = fx;
    self.flags = 1u << 14;
    self.emitter_life = 2;
    self.particle_life = 1;
    ParticleEngine* e = engine_with(archive({fx, self}), 40, 8);
    const Vec3 at{0, 0, 0};
    for (int i = 0; i < 40; ++i) ASSERT_NE(ParticleEngine::CreateEmitter(e, 0, &at), nullptr) << i;
    EXPECT_EQ(ParticleEngine::CreateEmitter(e, 0, &at), nullptr);
    EXPECT_EQ(e->active.count, 40u);

    g_pool_used = 0;
    e = engine_with(archive({fx, self}), 4, 8);
    EXPECT_EQ(ParticleEngine::CreateEmitter(e, 1, &at), nullptr);  // it plays all the same
    EXPECT_EQ(e->active.count, 1u);
    EXPECT_EQ(ParticleEngine::CreateEmitter(e, 7, &at), nullptr);  // no such effect
    static const Matrix4x3 view = identity();
    int frames = 0;
    while (e->active.count != 0 && frames < 20) {
        frame(e, view);
        ++frames;
    }
    EXPECT_EQ(e->active.count, 0u);
    EXPECT_EQ(e->freeEmitters.count, 4u);
    EXPECT_EQ(e->freeParticles.count, 8u);
    EXPECT_LT(frames, 10);
}

TEST_F(ParticleTest, AlphaZeroAndDrawTypeThreeDrawNothing) {
    EffectSpec invisible;
    invisible.alpha = 0;
    EffectSpec none;
    none.flags = 3u << 4;
    ParticleEngine* e = engine_with(archive({invisible, none}));
    const Vec3 at{0, 0, 0};
    ParticleEmitter* a = ParticleEngine::CreateEmitter(e, 0, &at);
    ParticleEngine::CreateEmitter(e, 1, &at);
    static const Matrix4x3 view = identity();
    frame(e, view);
    frame(e, view);
    int n = -1;
    raster_frame_triangles(&n);
    EXPECT_EQ(n, 0);
    // The invisible particles still advanced their emitter's polygon id: 8, 9.
    // Three draws (one, then two): 8, 9, 10, and the id is back at 8.
    EXPECT_EQ((a->polygonIds >> 12) & 0x3F, 8u);

    // A hidden emitter is stepped but not drawn; a frozen one is drawn but not stepped.
    EffectSpec plain;
    g_pool_used = 0;
    e = engine_with(archive({plain}));
    ParticleEmitter* h = ParticleEngine::CreateEmitter(e, 0, &at);
    h->state |= kEmitterHidden;
    frame(e, view);
    raster_frame_triangles(&n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(h->particles.count, 1u);
    h->state = kEmitterFrozen;
    frame(e, view);
    raster_frame_triangles(&n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(h->particles.count, 1u);
    EXPECT_EQ(h->age, 1);
}

TEST_F(ParticleTest, ChildrenAndBehaviours) {
    // Gravity pulls down by 64 a frame; every particle of age 1 or more throws
    // one child a frame, drawn with the parent's draw.
    EffectSpec fx;
    fx.flags = (1u << 16) | (1u << 24);
    fx.particle_life = 3;
    std::vector<u8> child(20, 0);
    put<u16>(child, 0, 3u << 7);  // draw type 3: the parent's
    put<u16>(child, 6, 2);        // child life
    child[8] = 255;               // velocity inherited whole
    child[9] = 63;                // scale ratio: (63 + 1) / 64
    child[12] = 1;                // one child per emission
    fx.blocks = child;
    std::vector<u8> gravity(8, 0);
    put<s16>(gravity, 2, -64);
    fx.blocks.insert(fx.blocks.end(), gravity.begin(), gravity.end());
    ParticleEngine* e = engine_with(archive({fx}));
    ASSERT_EQ(e->effects.get()[0].behaviourCount, 1);
    const Vec3 at{0, 0, 0};
    ParticleEmitter* em = ParticleEngine::CreateEmitter(e, 0, &at);
    static const Matrix4x3 view = identity();
    frame(e, view);
    const auto* p = reinterpret_cast<const Particle*>(em->particles.first.get());
    EXPECT_EQ(p->velocity.y, -64);
    EXPECT_EQ(p->offset.y, -64);
    EXPECT_EQ(em->children.count, 0u);  // age 0 throws nothing
    frame(e, view);
    EXPECT_EQ(em->children.count, 1u);
    const auto* c = reinterpret_cast<const Particle*>(em->children.first.get());
    EXPECT_EQ(c->life, 2);
    EXPECT_EQ(c->scale, 510);  // the parent's 510 x (63 + 1) / 64
    int n = 0;
    raster_frame_triangles(&n);
    EXPECT_EQ(n, 2 * (2 + 1));  // two parents and one child
}

TEST_F(ParticleTest, TheRandomStepIsTheGamesGenerator) {
    particle_random_state() = 1;
    EXPECT_EQ(particle_random(), 0x5EEDF715u + 0x1B0CB173u);
    EXPECT_EQ(particle_random(), (0x5EEDF715u + 0x1B0CB173u) * 0x5EEDF715u + 0x1B0CB173u);
}

TEST_F(ParticleTest, DamagedArchivesAreRefused) {
    EffectSpec fx;
    const std::vector<u8> good = archive({fx});
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than its header", std::vector<u8>(good.begin(), good.begin() + 20)});
    {
        std::vector<u8> v = good;
        put<u16>(v, 8, 40);  // forty effects in a one-effect archive
        cases.push_back({"effect count", v});
    }
    {
        std::vector<u8> v = good;
        put<u16>(v, 10, 2);  // a second texture that is not there
        cases.push_back({"texture count", v});
    }
    {
        std::vector<u8> v = good;
        put<u32>(v, 32 + 56 + 28, 0x10000);  // the texture block claims 64 KiB
        cases.push_back({"texture block size", v});
    }
    {
        std::vector<u8> v = good;
        put<u32>(v, 32 + 56 + 8, 0x1000);  // image larger than its block
        cases.push_back({"image size", v});
    }
    {
        std::vector<u8> v = good;
        put<u32>(v, 32 + 56 + 12, 0x80);
        put<u32>(v, 32 + 56 + 16, 0x100);  // palette past its block
        cases.push_back({"palette", v});
    }
    {
        EffectSpec anim;
        anim.flags = 1u << 11;
        anim.blocks.assign(12, 0);
        anim.blocks[8] = 9;  // nine textures in an eight-entry block
        cases.push_back({"texture animation count", archive({anim})});
    }
    {
        EffectSpec blocks;
        blocks.flags = 0x3F000000;  // six behaviour blocks that are not there
        std::vector<u8> v = archive({blocks}, 0);
        cases.push_back({"behaviour blocks", v});
    }
    for (const Case& c : cases) {
        g_pool_used = 0;
        ParticleEngine* e = ParticleEngine::Create(&pool_alloc, 2, 2, 0, 63);
        CaptureStderr();
        EXPECT_FALSE(ParticleEngine::LoadArchive(e, place(c.bytes), static_cast<u32>(c.bytes.size()))) << c.what;
        EXPECT_THAT(GetCapturedStderr(), HasSubstr("[particle] the particle archive is damaged")) << c.what;
        EXPECT_EQ(e->effectCount, 0) << c.what;
    }
}

TEST_F(ParticleTest, APackedArchiveIsUnpackedFirst) {
    EffectSpec fx;
    const std::vector<u8> plain = archive({fx});
    // The stored image begins with the compression tag, then an LZ77 stream
    // of literals only.
    std::vector<u8> packed(8, 0);
    std::memcpy(packed.data(), kTag, 4);
    put<u32>(packed, 4, 0x10u | static_cast<u32>(plain.size()) << 8);
    for (std::size_t i = 0; i < plain.size(); i += 8) {
        packed.push_back(0);
        for (std::size_t k = i; k < std::min(plain.size(), i + 8); ++k) packed.push_back(plain[k]);
    }
    u32 size = 0;
    alignas(32) static u8 heap_block[0x10000];
    // A heap list of its own: another case's heaps (of regions made again
    // since) are not this one's parents.
    allocator_root_list().Init(offsetof(AllocatorHead, link));
    Memory::defaultHeapPtr() = ExpandingHeap::CreateInPlace(heap_block, sizeof heap_block);
    const u8* a = particle_archive_open(place(packed), static_cast<u32>(packed.size()), &size);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(size, plain.size());
    EXPECT_EQ(std::memcmp(a, plain.data(), size), 0);
    // A stored image whose first word is not the tag is used in place.
    const u8* b = particle_archive_open(place(plain), static_cast<u32>(plain.size()), &size);
    EXPECT_EQ(b, g_archive);
    EXPECT_EQ(size, plain.size());
    // A packed image whose stream is cut short is refused.
    packed.resize(packed.size() - 20);
    CaptureStderr();
    EXPECT_EQ(particle_archive_open(place(packed), static_cast<u32>(packed.size()), &size), nullptr);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("[particle] the packed particle archive is damaged"));
    Memory::defaultHeapPtr() = nullptr;
}

// Resident size -> the unpacked block's size after the shrink, and whether a
// line says the size is damaged.
struct ShrinkCase {
    const char* what;
    u32 resident;  // ~0u: the archive's size + 4
    bool shrunk, refused;
};

TEST_F(ParticleTest, AnUnpackedArchiveKeepsOnlyItsResidentBytes) {
    EffectSpec fx;
    const ShrinkCase cases[] = {
        {"to the effects", 64, true, false},
        {"the whole archive", 0xFFFFFFF0u, false, false},
        {"zero", 0, false, true},
        {"past the end", ~0u, false, true},
    };
    alignas(32) static u8 heap_block[0x10000];
    for (const ShrinkCase& c : cases) {
        std::vector<u8> plain = archive({fx, fx, fx});
        const u32 whole = static_cast<u32>(plain.size());
        const u32 resident = c.resident == ~0u ? whole + 4 : c.resident == 0xFFFFFFF0u ? whole : c.resident;
        put<u32>(plain, 24, resident);
        std::vector<u8> packed(8, 0);
        std::memcpy(packed.data(), kTag, 4);
        put<u32>(packed, 4, 0x10u | whole << 8);
        for (std::size_t i = 0; i < plain.size(); i += 8) {
            packed.push_back(0);
            for (std::size_t k = i; k < std::min(plain.size(), i + 8); ++k) packed.push_back(plain[k]);
        }
        allocator_root_list().Init(offsetof(AllocatorHead, link));
        Memory::defaultHeapPtr() = ExpandingHeap::CreateInPlace(heap_block, sizeof heap_block);
        u32 size = 0;
        const u8* a = particle_archive_open(place(packed), static_cast<u32>(packed.size()), &size);
        ASSERT_NE(a, nullptr) << c.what;
        const u32 before = ExpandingArena::GetBlockSize(a);
        const u32 free_before = Memory::defaultHeapPtr()->ResizeBlock(const_cast<u8*>(a), before);
        ASSERT_EQ(free_before, before) << c.what;
        CaptureStderr();
        const u32 after = particle_archive_shrink(a, size, place(packed));
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(ExpandingArena::GetBlockSize(a), after) << c.what;
        if (c.shrunk) {
            EXPECT_LT(after, before) << c.what;
            EXPECT_GE(after, resident) << c.what;
            EXPECT_LT(after, resident + 16) << c.what;
        } else {
            EXPECT_GE(after, whole) << c.what;
        }
        EXPECT_EQ(err.find("resident size") != std::string::npos, c.refused) << c.what << err;
        // The resident bytes are untouched.
        EXPECT_EQ(std::memcmp(a, plain.data(), std::min(resident, whole)), 0) << c.what;
        Memory::defaultHeapPtr() = nullptr;
    }
    // An archive used in place is not the heap's: nothing is resized.
    std::vector<u8> plain = archive({fx});
    const u8* in_place = place(plain);
    EXPECT_EQ(particle_archive_shrink(in_place, static_cast<u32>(plain.size()), in_place), plain.size());
}

}  // namespace

namespace {

// Every optional block and behaviour at once, for many frames: the pool's
// counts stay whole and every frame draws.
TEST_F(ParticleTest, AnEffectOfEveryBlockRunsAndDraws) {
    const std::vector<u8> bytes = rich_archive();
    ParticleEngine* e = engine_with(bytes, 4, 200);
    ASSERT_EQ(e->effectCount, 2);
    ASSERT_EQ(e->effects.get()[0].behaviourCount, 6);
    const Vec3 at{0, 0, -1024};
    ParticleEmitter* a = ParticleEngine::CreateEmitter(e, 0, &at);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ParticleEngine::CreateEmitter(e, 1, &at), nullptr);  // self-terminating
    static const Matrix4x3 view = identity();
    int drawn_frames = 0;
    for (int f = 0; f < 40; ++f) {
        frame(e, view);
        int n = 0;
        raster_frame_triangles(&n);
        drawn_frames += n > 0;
        u32 living = 0;
        for (ParticleLink* l = e->active.first.get(); l; l = l->next.get()) {
            const auto* em = reinterpret_cast<const ParticleEmitter*>(l);
            living += em->particles.count + em->children.count;
        }
        ASSERT_EQ(living + e->freeParticles.count, 200u) << f;
    }
    EXPECT_GT(drawn_frames, 30);
    ParticleEngine::KillEmitter(e, a);
    EXPECT_EQ(e->freeParticles.count, 200u);
    EXPECT_EQ(e->freeEmitters.count + e->active.count, 4u);
}

}  // namespace
