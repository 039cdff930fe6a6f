// Outside input that is damaged: a thousand NARC images cut, bit-flipped and
// with their block sizes and counts changed are mounted, and a thousand
// compressed files decoded; each image lies at the end of a mapping with an
// unmapped page behind it, so a read past its end faults, and a refused image
// leaves nothing registered.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "src/scenes/scene_archives.h"
#include "src/twod/file_loads.h"
#include "tests/support/cartridge_fixture.h"

namespace {

// `n` bytes below 4 GiB whose end touches an unmapped page.
struct Guarded {
    // Start of the whole mapping, or null when mmap failed; the destructor unmaps from here, not
    // from begin.
    u8* map = nullptr;
    std::size_t mapped = 0;
    u8* begin = nullptr;
    explicit Guarded(std::size_t n) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounds n up to whole pages and adds the guard page: with 4096-byte pages, n = 5000 gives
        // 3 pages, and begin lies 3192 bytes in, so the byte after the last is the guard's first.
        // For n = 0 only the guard is mapped and begin points at it, so an empty image must be
        // neither read nor copied into.
        mapped = ((n + page - 1) / page + 1) * page;
        // MAP_32BIT keeps the mapping low enough for the 32-bit address words a mounted archive
        // holds.
        void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (m == MAP_FAILED) return;
        map = static_cast<u8*>(m);
        mprotect(map + mapped - page, page, PROT_NONE);
        begin = map + mapped - page - n;
    }
    ~Guarded() {
        if (map) munmap(map, mapped);
    }
};

// The empty third member gives the allocation table a row of zero length, which the walk below has
// to accept.
Bytes good_narc() {
    std::vector<Bytes> members = {pattern_bytes(40, 1), pattern_bytes(300, 2), Bytes{}, pattern_bytes(17, 3)};
    return build_narc(members, {"a.bin", "d/b.bin", "d/c.bin", "e.bin"});
}

// Works on a copy and applies one kind of damage. A draw can also leave the bytes as they were,
// for instance a cut to the full size, so a mounted image is no failure by itself.
Bytes damage(Bytes b, std::mt19937& rng) {
    switch (rng() % 5) {
        case 0: b.resize(rng() % (b.size() + 1)); break;
        case 1:
            for (int i = 0, n = 1 + int(rng() % 8); i < n && !b.empty(); ++i) b[rng() % b.size()] ^= u8(1u << (rng() % 8));
            break;
        case 2:  // a block size or the member count, anything
            if (b.size() >= 32) put32(b, (rng() % 2) ? 20 : 24, u32(rng()));
            break;
        case 3:  // the header size and block count
            if (b.size() >= 16) {
                b[12] = u8(rng());
                b[14] = u8(rng() % 6);
            }
            break;
        default:  // an allocation row
            // Offsets 28, 32, 36 and 40 are the start and end words of the first two rows; a new
            // value below 2048 can fall inside the image, beyond it, or put a start behind its
            // end.
            if (b.size() >= 40) put32(b, 28 + 4 * (rng() % 4), u32(rng() % 0x800));
            break;
    }
    return b;
}

TEST(DamagedInputs, AThousandDamagedNarcsMountOnlyWhatStaysInsideTheImage) {
    const Bytes good = good_narc();
    // The fixed seed repeats the same damage on each run of a build, so a failing round can be
    // found again.
    std::mt19937 rng(84);
    int mounted = 0;
    for (int i = 0; i < 1000; ++i) {
        // Round 0 is undamaged, which is what guarantees the one mount asked for at the end.
        Bytes image = i == 0 ? good : damage(good, rng);
        if (image.size() >= 8) image[7] = 0x01;  // keep the version, so the walk is what decides
        Guarded g(image.size());
        ASSERT_NE(g.begin, nullptr);
        if (!image.empty()) std::memcpy(g.begin, image.data(), image.size());
        alignas(16) static MountedArchive block_storage;
        MountedArchive* block = &block_storage;
        const char* why = nullptr;
        if (!MountNarcArchive(block, "zz", g.begin, image.size(), &why)) {
            EXPECT_NE(why, nullptr);
            EXPECT_EQ(FS_FindArchive("zz", 2), nullptr) << "a refused image registers nothing";
            continue;
        }
        ++mounted;
        // What the mounted archive serves lies inside the image.
        const FsArchive& a = block->record;
        const u8* base = p32_widen<const u8>(a.base);
        // The table's place is kept as an offset from base, so the sum is formed first and widened
        // to a pointer afterwards.
        const u8* fat = p32_widen<const u8>(a.base + a.fat);
        const u8* end = g.begin + image.size();
        EXPECT_GE(fat, g.begin);
        EXPECT_LE(fat + a.fat_size, end);
        for (u32 m = 0; m < a.fat_size / 8; ++m) {
            u32 span[2];
            // Copied out rather than read through a u32 pointer, since the image is placed by its
            // end and its start can have any alignment.
            std::memcpy(span, fat + 8 * m, 8);
            ASSERT_LE(span[0], span[1]);
            ASSERT_LE(base + span[1], end) << "member " << m;
            // Touches the member's last byte, the one nearest the guard page; volatile keeps the
            // read from being dropped, and an empty member has no byte to touch.
            volatile u8 sink = span[1] > span[0] ? base[span[1] - 1] : 0;
            (void)sink;
        }
        // The name has to go before the next round, which mounts under the same name into the same
        // block and checks a refusal by the name not being found.
        FS_ReleaseArchiveName(&block->record);
    }
    EXPECT_GE(mounted, 1) << "the undamaged image mounts";
}

TEST(DamagedInputs, AThousandDamagedCompressedFilesNeverWritePastTheirRoom) {
    const Bytes plain = pattern_bytes(900, 7);
    const Bytes good = lz77_compress(plain);
    std::mt19937 rng(840);
    constexpr u32 kRoom = 1024;
    Guarded room(kRoom);
    ASSERT_NE(room.begin, nullptr);
    int decoded = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i) {
        Bytes file = good;
        switch (rng() % 3) {
            case 0: file.resize(rng() % (file.size() + 1)); break;
            case 1:
                for (int k = 0; k < 4 && !file.empty(); ++k) file[rng() % file.size()] = u8(rng());
                break;
            default:
                // Rewrites the header as type 0x10 with a claimed size of 0 to 4095 in the upper
                // three bytes: 2000 gives 0x0007D010, more than the 1024 bytes of room.
                if (file.size() >= 4) put32(file, 0, (u32(rng() % 0x1000) << 8) | 0x10);
                break;
        }
        Guarded in(file.size());
        ASSERT_NE(in.begin, nullptr);
        if (!file.empty()) std::memcpy(in.begin, file.data(), file.size());
        const u32 n = uncompress_into(0x1234, in.begin, u32(file.size()), room.begin, kRoom);
        EXPECT_LE(n, kRoom);
        decoded += n != 0;
    }
    const std::string lines = testing::internal::GetCapturedStderr();
    // The good file has to decode in full into the same room, so no earlier refusal may leave
    // anything behind that spoils a later call.
    EXPECT_EQ(uncompress_into(0x1234, good.data(), u32(good.size()), room.begin, kRoom), plain.size());
    EXPECT_EQ(Bytes(room.begin, room.begin + plain.size()), plain);
    EXPECT_NE(lines.find("file 0x1234"), std::string::npos) << "each refusal names the file";
    (void)decoded;
}

struct Refusal {
    const char* name;
    u32 room;
    Bytes file;
    const char* says;
};

TEST(DamagedInputs, ACompressedFileThatClaimsMoreOrEndsEarlyIsRefusedWithOneLine) {
    const Bytes plain = pattern_bytes(200, 5);
    const Bytes good = lz77_compress(plain);
    Bytes cut = good;
    // The cut keeps the four header bytes, so the stream still claims 200 bytes, fits the 400
    // bytes of room and can be refused only for ending early.
    cut.resize(good.size() / 2);
    const Refusal cases[] = {
        {"claims more than the room", 100, good, "[2d] file 0x99 claims 200 bytes, more than the 100 bytes of room at its destination; not loaded\n"},
        {"ends early", 400, cut, "[2d] file 0x99 ends before the 200 bytes it claims"},
        {"too short", 400, Bytes{0x10, 4}, "[2d] file 0x99 is too short for a compressed stream; not loaded\n"},
    };
    for (const Refusal& c : cases) {
        // The destination has 400 bytes even where the stated room is 100, so a write past that
        // room shows as a changed 0xAB.
        std::vector<u8> destination(400, 0xAB);
        testing::internal::CaptureStderr();
        EXPECT_EQ(uncompress_into(0x99, c.file.data(), u32(c.file.size()), destination.data(), c.room), 0u) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name;
        EXPECT_EQ(destination, std::vector<u8>(400, 0xAB)) << c.name << ": nothing written";
    }
}

}  // namespace
