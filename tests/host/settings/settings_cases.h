// The settings test harness: one case is a settings.json (or none, or several
// in the three places), an environment, an optional action (saves, edits, live
// re-reads) and what the getters, standard error and the file say afterwards.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/settings/settings.h"
#include "tests/support/run_vornax.h"

namespace settings_test {

enum class Place { kAssetRoot, kCurrent };

struct Ctx {
    TempDir program, root, cwd;
    std::string beside() const { return program.file("settings.json"); }
    // Replaces the file beside the program, with a last-write time that moved on.
    void rewrite(const std::string& text) const;
};

struct Expect {
    const char* what;
    std::function<std::string()> get;
    std::string want;
};

inline std::string num_text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// N(expression, number) and S(expression, text): what a getter must answer.
#define N(expr, value) \
    settings_test::Expect { #expr, [] { return settings_test::num_text(static_cast<double>(expr)); }, \
                            settings_test::num_text(static_cast<double>(value)) }
#define S(expr, value) \
    settings_test::Expect { #expr, [] { return std::string(expr); }, std::string(value) }

struct Case {
    const char* name = "";
    std::optional<std::string> file = {};  // settings.json beside the program
    std::vector<std::pair<Place, std::string>> elsewhere = {};
    std::vector<std::pair<const char*, const char*>> env = {};
    int monitor_hz = 0;  // 0: a machine without a monitor
    void (*act)(const Ctx&) = nullptr;
    std::vector<Expect> expect = {};
    std::vector<std::string> logs = {};   // each appears on standard error
    std::vector<std::string> quiet = {};  // none of these appears
    std::optional<std::string> after = {};                   // the file beside the program, exactly
    std::vector<std::string> after_has = {};                 // pieces of it
    std::optional<std::vector<std::string>> program_files = {};  // every file in the program's folder
};

inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Results that actions leave for the expectations.
extern long g_a, g_b, g_c;

PadLayout layout(int index);
int minimap_n();
std::string env_text(const char* name);

}  // namespace settings_test
