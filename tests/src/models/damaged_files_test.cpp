// A thousand randomly damaged copies each of the synthetic model and of its
// animation: every copy lies at the very end of memory that is followed (and
// preceded) by an inaccessible page, so a read past either end of the file
// stops the test. Accepted copies are set up, animated and drawn.
#include <string>

#include "platform/sanitizers.h"

#include "src/g3d/g3.h"
#include "tests/src/models/model_fixture.h"

namespace {

using namespace modeltest;
namespace sm = synthetic_model;

class Random {
public:
    explicit Random(u64 seed) : state_(seed) {}
    u64 next() {
        u64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    u32 below(u32 n) { return n ? u32(next() % n) : 0; }

private:
    u64 state_;
};

// Memory with an inaccessible page on each side of `pages` usable pages.
struct Guarded {
    u8* base = nullptr;
    std::size_t page = 0, pages = 0;
    Guarded(std::size_t usable_pages) : page(page_size()), pages(usable_pages) {
        base = static_cast<u8*>(low_map(page * (pages + 2)));
        EXPECT_NE(base, nullptr);
        EXPECT_TRUE(mem_protect(base, page, MemProt::None));
        EXPECT_TRUE(mem_protect(base + page * (pages + 1), page, MemProt::None));
    }
    // A copy of `bytes` on a word boundary at most three bytes before the
    // upper guard page; the bytes between the file and the page are poisoned
    // for AddressSanitizer, so even a read just past the file shows.
    u8* place(const std::vector<u8>& bytes) {
        u8* end = base + page * (pages + 1);
        u8* at = end - ((bytes.size() + 3) & ~std::size_t{3});
#if VORNAX_ASAN
        ASAN_UNPOISON_MEMORY_REGION(base + page, page * pages);
#endif
        std::memcpy(at, bytes.data(), bytes.size());
#if VORNAX_ASAN
        ASAN_POISON_MEMORY_REGION(at + bytes.size(), std::size_t(end - (at + bytes.size())));
        ASAN_POISON_MEMORY_REGION(base + page, std::size_t(at - (base + page)));
#endif
        return at;
    }
};

std::vector<u8> damage(const std::vector<u8>& good, Random& rng) {
    std::vector<u8> b = good;
    const u32 edits = 1 + rng.below(6);
    for (u32 e = 0; e < edits; ++e) {
        const u32 kind = rng.below(5);
        if (b.size() < 4) break;
        const u32 at = rng.below(u32(b.size()) - 3) & ~3u;
        const u32 size = u32(b.size());
        const u32 words[] = {0, 0xFFFFFFFFu, size, size - 1, size + 4, 0x7FFFFFFFu, 0x10000, rng.below(size),
                             u32(rng.next())};
        if (kind == 0) {
            b[rng.below(size)] = u8(rng.next());
        } else if (kind == 1 || kind == 2) {
            const u32 w = words[rng.below(sizeof words / sizeof words[0])];
            std::memcpy(&b[at], &w, 4);
        } else if (kind == 3) {
            // A 16-bit field (counts, links, indices).
            const u16 h = u16(rng.next());
            std::memcpy(&b[at + 2 * rng.below(2)], &h, 2);
        } else {
            b.resize(rng.below(size + 1));
        }
    }
    return b;
}

class DamagedFiles : public ModelTest {
protected:
    void forget(void* f) {
        model_file_forget(f);
        bca_forget(f);
        file_extent_forget(f);
    }
    void scene_reset() {
        ReleaseSceneFileList();
        InitTexVramAllocators(0x80000, 0x18000);
    }
};

TEST_F(DamagedFiles, AThousandDamagedModelsNeverReadOutsideTheirFile) {
    const std::vector<u8> good = sm::bmd();
    Guarded memory((good.size() + page_size() - 1) / page_size() + 1);
    Random rng(0x5EED0034);
    static Model model;
    int accepted = 0, refused = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::vector<u8> bytes = damage(good, rng);
        u8* file = memory.place(bytes);
        scene_reset();
        ::testing::internal::CaptureStderr();
        const bool ok = bmd_relocate_checked(file, u32(bytes.size()), "a damaged copy");
        if (ok) {
            ++accepted;
            model.Model::Construct();
            if (model.Model::DoSetFile(file, i & 1, (i & 2) ? 7 : -1)) {
                gx_reset();
                G3::InitDefaultState(31);
                Model::Render(&model, nullptr);
                Model::UpdateVerts(&model);
            }
            model.Model::Destroy();
        } else {
            ++refused;
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (!ok) {
            EXPECT_EQ(said.rfind("[model] a damaged copy: ", 0), 0u) << "copy " << i << ": " << said;
        }
        forget(file);
    }
    EXPECT_GT(accepted, 50) << "the damage left too few copies that still load";
    EXPECT_GT(refused, 300) << "the damage refused too few copies to mean anything";
    scene_reset();
}

TEST_F(DamagedFiles, AThousandDamagedAnimationsNeverReadOutsideTheirFile) {
    void* model_file = load_bmd(sm::bmd());
    const std::vector<u8> good = sm::bca(8, 0x100, 0x400, 0x100);
    Guarded memory((good.size() + page_size() - 1) / page_size() + 1);
    Random rng(0xA11A0034);
    static BlendModelAnim m;
    m.Construct();
    ASSERT_EQ(BlendModelAnim::DoSetFile(&m, model_file, 0, -1), 1);
    void* first = load_bca(good);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::vector<u8> bytes = damage(good, rng);
        u8* file = memory.place(bytes);
        ::testing::internal::CaptureStderr();
        const bool ok = bca_relocate_checked(file, u32(bytes.size()), "a damaged copy");
        if (ok) {
            ++accepted;
            m.SetAnim(first, 0, 0, 4096, 0);
            m.UpdateVerts();
            m.SetAnim(file, 2, i & 1 ? kAnimHold : 0, 4096 + s32(i % 3) * 2048, 0);
            // Past the file's own frame count too: the frame a caller gives is
            // not trusted either.
            for (int f = 0; f < 12; ++f) {
                m.UpdateVerts();
                m.Advance();
            }
            m.anim.frame = 0x7FFFF000;
            m.UpdateVerts();
        } else {
            ++refused;
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (!ok) {
            EXPECT_EQ(said.rfind("[anim] a damaged copy: ", 0), 0u) << "copy " << i << ": " << said;
        }
        m.SetAnim(first, 0, 0, 4096, 0);
        forget(file);
    }
    EXPECT_GT(accepted, 50);
    EXPECT_GT(refused, 100);
    m.Destroy();
}

}  // namespace
