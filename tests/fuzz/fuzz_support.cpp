#include "tests/fuzz/fuzz_support.h"

#include "hosting/romdata/game_data.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fiber.h"
#include "platform/sanitizers.h"
#include "qvo/io/io.h"

// AddressSanitizer's start-up entry, null when its run-time is not linked.
extern "C" void __asan_init() __attribute__((weak));

namespace {
// The harnesses run under AddressSanitizer: every unit's guards (the poisoned
// tails, the fiber switches, the guarded call) must see it as on.
[[maybe_unused]] const bool g_sanitizer_seen = [] {
    if ((&__asan_init != nullptr) != (VORNAX_ASAN == 1))
        fuzz_finding("the build's units do not see the AddressSanitizer it runs under");
    return true;
}();
}  // namespace

// Plain POSIX calls throughout: the harness's own file handling stays out of
// what the sanitizers and the fuzzer's coverage look at.

const std::string& fuzz_scratch() {
    // Never destroyed: the removal at exit runs after the statics made later
    // than its registration are gone, this one among them were it a plain static.
    static const std::string* const dir = [] {
        const char* base = std::getenv("TMPDIR");
        auto* pattern = new std::string(std::string(base && *base ? base : "/tmp") + "/vornax-fuzz-XXXXXX");
        if (!mkdtemp(pattern->data())) fuzz_finding("no scratch folder could be made");
        std::atexit([] { fuzz_remove_all(fuzz_scratch()); });
        return pattern;
    }();
    return *dir;
}

namespace {
void make_parents(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fuzz_finding("a scratch folder could not be made");
    }
}
}  // namespace

void fuzz_write(const std::string& path, const void* data, std::size_t size) {
    make_parents(path);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fuzz_finding("a scratch file could not be opened");
    if (size && std::fwrite(data, 1, size, f) != size) fuzz_finding("a scratch file could not be written");
    if (std::fclose(f) != 0) fuzz_finding("a scratch file could not be closed");
}

void fuzz_write(const std::string& path, const std::string& text) { fuzz_write(path, text.data(), text.size()); }

void fuzz_remove_all(const std::string& path) {
    nftw(
        path.c_str(), [](const char* name, const struct stat*, int, struct FTW*) { return remove(name) == 0 ? 0 : 0; },
        16, FTW_DEPTH | FTW_PHYS);
}

void fuzz_console_up() {
    static const bool up = io_init();
    if (!up) fuzz_finding("the console's fixed ranges could not be brought up");
}

std::uint8_t* fuzz_guarded_span(std::uint32_t end, std::uint32_t span) {
    fuzz_console_up();
    auto* guard = reinterpret_cast<std::uint8_t*>(std::uintptr_t{end});
    if (mprotect(guard, 0x1000, PROT_NONE) != 0) fuzz_finding("the guard page could not be set");
    return reinterpret_cast<std::uint8_t*>(std::uintptr_t{end - span});
}

void fuzz_level_data_set(const std::uint8_t* begin, const std::uint8_t* end) {
    static GameDataObject object;
    static GameDataSet set;
    object = {"fuzz level data", const_cast<u8*>(begin), static_cast<u32>(end - begin)};
    set = {&object, 1, nullptr, 0};
    game_data_mount(&set);
}

void fuzz_data_bind(DataKeyFor<void> key, const void* home, std::size_t size) {
    static DataBindingRow rows[kDataKeyCount];
    static u32 count = 0;
    static GameDataSet set;
    const char* name = data_key_name(key.index);
    const DataBindingRow row = {name, name, static_cast<u8*>(const_cast<void*>(home)), static_cast<u32>(size)};
    u32 i = 0;
    while (i < count && rows[i].key != name) ++i;
    rows[i] = row;
    if (i == count) ++count;
    set = {nullptr, 0, rows, count};
    game_data_mount(&set);
}

namespace {

// One fiber on a low stack, made once and reused by every input: a stack made
// for each call would stay allocated for the process's life.
Fiber* g_caller = nullptr;
Fiber* g_low = nullptr;
const std::function<void()>* g_body = nullptr;

void low_loop(void*) {
    for (;;) {
        (*g_body)();
        fiber_switch(g_caller);
    }
}

}  // namespace

void fuzz_run_low(const std::function<void()>& body) {
    if (!g_low) {
        g_caller = fiber_from_thread();
        g_low = fiber_create(256 * 1024, low_loop, nullptr);
        if (!g_low) fuzz_finding("no low stack could be had");
    }
    g_body = &body;
    fiber_switch(g_low);
}

void fuzz_finding(const char* what) {
    std::fprintf(stderr, "[fuzz] %s\n", what);
    std::fflush(stderr);
    std::abort();
}
