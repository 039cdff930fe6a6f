// The driver of a fuzz harness in a build without libFuzzer (the sanitizer
// build of the tests): it runs the harness once over each file named on the
// command line, as libFuzzer does with files for arguments, so that the seed
// corpus and the regression inputs go through every harness under the same
// sanitizers as the tests. It makes no new inputs: scripts/fuzz does that with
// the clang build.
//
// Each input lies in a block of exactly its size, so a read past its end
// shows. Of libFuzzer's options it takes the two run-corpus gives:
// -timeout=N (an input that runs N seconds is a finding) and -rss_limit_mb=N
// (a single allocation or a resident size above N MiB is a finding).
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

const char* g_current = "";
std::size_t g_malloc_limit = 0;

void say(const char* a, const char* b = "", const char* c = "") {
    // Only calls that are safe in a signal handler.
    for (const char* s : {a, b, c}) {
        if (write(2, s, std::strlen(s)) < 0) return;
    }
}

void on_alarm(int) {
    say("==replay== timeout: the harness did not finish on ", g_current, "\n");
    _exit(70);
}

bool option(const char* arg, const char* name, long* value) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return false;
    char* end = nullptr;
    *value = std::strtol(arg + n, &end, 10);
    if (end == arg + n || *end != '\0' || *value < 0) {
        std::fprintf(stderr, "replay: bad option %s\n", arg);
        std::exit(2);
    }
    return true;
}

}  // namespace

// The sanitizers' runtime calls this after every allocation.
extern "C" void __sanitizer_malloc_hook(const volatile void*, std::size_t size) {
    if (g_malloc_limit && size > g_malloc_limit) {
        say("==replay== out of memory: one allocation above the limit on ", g_current, "\n");
        _exit(71);
    }
}

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    long timeout = 0;
    long rss_limit_mb = 0;
    std::vector<const char*> inputs;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-') {
            if (!option(arg, "-timeout=", &timeout) && !option(arg, "-rss_limit_mb=", &rss_limit_mb)) {
                std::fprintf(stderr, "replay: unknown option %s\n", arg);
                return 2;
            }
            continue;
        }
        inputs.push_back(arg);
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s [-timeout=S] [-rss_limit_mb=M] FILE...\n", argv[0]);
        return 2;
    }
    signal(SIGALRM, on_alarm);
    g_malloc_limit = std::size_t(rss_limit_mb) << 20;

    for (const char* path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", path);
            return 2;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "Running: %s\n", path);
        g_current = path;
        // A block of exactly the input's size.
        std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
        if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
        alarm(unsigned(timeout));
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
        alarm(0);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        if (rss_limit_mb && usage.ru_maxrss > rss_limit_mb * 1024) {
            std::fprintf(stderr, "==replay== out of memory: %ld MiB resident after %s\n", usage.ru_maxrss / 1024, path);
            return 71;
        }
    }
    std::fprintf(stderr, "Executed %zu inputs\n", inputs.size());
    return 0;
}
