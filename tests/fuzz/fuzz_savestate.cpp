// The disk savestate reader: the input is the file. Each input is loaded twice,
// once as it is and once signed again with the harness's key over all but its
// last 32 bytes, so that the header, size, length and world checks behind the
// tag are reached as well as the tag itself. A load is either refused, with its
// short text, the world untouched and the file left as it was, or it leaves the
// world exactly the file's three bodies.
//
// A disk state holds this program's own addresses and build identity, which no
// other program's file has, so the harness writes its own seeds: started with
// VORNAX_FUZZ_SAVESTATE_SEEDS=<folder> it saves synthetic worlds, built as the
// savestate tests build them, into that folder and exits.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hal/memory/host_arena.h"
#include "hal/savestate/savestate.h"
#include "platform/crypto.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/hal/savestate/world.h"

namespace {

// The harness's tag key: fixed, so that the seeds' tags hold in every run.
std::array<u8, 32> g_key;
std::string g_path;
SsRanges g_world;  // the world every input is loaded over
u32 g_low = 0;

std::vector<u8> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<u8> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        fuzz_finding("a file could not be read back");
    return bytes;
}

void put_world_back() {
    std::memcpy(ss_arena_base(), g_world.arena.data(), g_world.arena.size());
    std::memcpy(ss_image(), g_world.image.data(), g_world.image.size());
    if (!g_world.hw.empty()) io_hw_image_restore(g_world.hw.data());
    host_arena_set_low(g_low);
}

void sign(std::vector<u8>& file) {
    if (file.size() < kSavestateTagBytes) return;
    const CryptoPart part{file.data(), file.size() - kSavestateTagBytes};
    if (!hmac_sha256(g_key, std::span<const CryptoPart>(&part, 1), file.data() + file.size() - kSavestateTagBytes))
        fuzz_finding("the harness could not sign an input");
}

// Saves the world that stands now as the seed `name`.
void write_seed(const std::string& folder, const char* name, bool camera, bool other, unsigned seed) {
    ss_build_world(seed, static_cast<int>(seed % 4), camera, other);
    std::vector<u8> file;
    if (camera) {
        if (!savestate_save_disk()) fuzz_finding("a seed world could not be saved");
        file = read_file(g_path);
    } else {
        // The writer refuses a world without a Camera: save it with one and
        // take the Camera word out of the image body, signed again.
        ss_build_world(seed, static_cast<int>(seed % 4), true, other);
        if (!savestate_save_disk()) fuzz_finding("a seed world could not be saved");
        file = read_file(g_path);
        const std::size_t at = kSavestateHeaderBytes + ss_arena_size() +
                               (reinterpret_cast<const u8*>(data_0209f318()) - ss_image());
        std::memset(file.data() + at, 0, 4);
        sign(file);
    }
    fuzz_write(folder + "/" + name, file.data(), file.size());
}

void load(const std::vector<u8>& file, bool signed_here) {
    fuzz_write(g_path, file.data(), file.size());
    const bool loaded = savestate_load_disk();
    if (read_file(g_path) != file) fuzz_finding("a load changed the file");
    if (!loaded) {
        if (!savestate_last_refusal()[0]) fuzz_finding("a file was refused without its short text");
        if (!(ss_ranges() == g_world)) fuzz_finding("a refused file changed the world");
        return;
    }
    if (!signed_here) {
        std::vector<u8> resigned = file;
        sign(resigned);
        if (resigned != file) fuzz_finding("a file whose tag does not match was applied");
    }
    const SsRanges now = ss_ranges();
    const std::size_t a = now.arena.size(), i = now.image.size(), h = now.hw.size();
    if (file.size() != kSavestateHeaderBytes + a + i + h + kSavestateTagBytes)
        fuzz_finding("a file of the wrong length was applied");
    const u8* body = file.data() + kSavestateHeaderBytes;
    if (std::memcmp(now.arena.data(), body, a) != 0 || std::memcmp(now.image.data(), body + a, i) != 0 ||
        (h && std::memcmp(now.hw.data(), body + a + i, h) != 0))
        fuzz_finding("an applied file's bodies are not the world");
    put_world_back();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string data = fuzz_scratch() + "/data";
    env_set("XDG_DATA_HOME", data.c_str());
    env_set("VORNAX_INSTANCE", ("fuzz" + std::to_string(::getpid())).c_str());
    env_set("VORNAX_HOST_ARENA_MB", "1");
    for (std::size_t n = 0; n < g_key.size(); ++n) g_key[n] = static_cast<u8>(0x5A ^ (n * 37));
    const std::string key = data + "/vornax/savestate.key";
    fuzz_write(key, g_key.data(), g_key.size());
    if (::chmod(key.c_str(), 0600) != 0) fuzz_finding("the key could not be made the user's alone");
    if (!savestate_disk_enabled()) fuzz_finding("the arena is not at its fixed base");
    g_path = ss_disk_path();
    if (g_path.empty()) fuzz_finding("no savestate file name");
    std::atexit([] { std::remove(g_path.c_str()); });

    if (const char* folder = env_get("VORNAX_FUZZ_SAVESTATE_SEEDS")) {
        fuzz_remove_all(folder);
        write_seed(folder, "world.bin", true, false, 61);
        write_seed(folder, "other-level.bin", true, true, 62);
        write_seed(folder, "no-camera.bin", false, false, 63);
        std::vector<u8> header = read_file(folder + std::string("/world.bin"));
        header.resize(kSavestateHeaderBytes);
        fuzz_write(folder + std::string("/header-only.bin"), header.data(), header.size());
        std::exit(0);
    }
    ss_build_world(71, 1);
    g_world = ss_ranges();
    g_low = host_arena_low();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<u8> file(data, data + size);
    load(file, false);
    if (size >= kSavestateTagBytes) {
        sign(file);
        load(file, true);
    }
    return 0;
}
