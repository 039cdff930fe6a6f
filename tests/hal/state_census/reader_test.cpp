// The reader of writable symbols against objects compiled here from a small
// source, under the sanitizer this build uses, and its naming rules.
#include <gtest/gtest.h>

#include <elf.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/hal/state_census/writable_symbols.h"
#include "tests/support/build_paths.h"

namespace {

const char* const kSource = R"(
struct Pair { int a; int b; };
int counter_word = 1;
namespace { Pair g_split = {0, 0}; }
int bump() { g_split.a += 3; g_split.b += counter_word; return g_split.a ^ g_split.b; }
int local_static(int v) { static int seen = 0; seen += v; return seen; }
int guarded_static(int v) { static int cell = local_static(v); return ++cell; }
thread_local int per_thread = 0;
int touch_thread(int v) { per_thread += v; return per_thread; }
const int fixed_table[4] = {1, 2, 3, 4};
const char* text() { return "a literal"; }
struct Shape { virtual ~Shape(); virtual int area() const; };
Shape::~Shape() {}
int Shape::area() const { return fixed_table[1]; }
int* const relocated_pointer = &counter_word;
int* read_pointer() { return relocated_pointer; }
asm(".pushsection \".qvstate$zband_census_band\",\"aw\",@nobits\n.balign 16\n.globl census_band\n"
    ".type census_band, @object\n.size census_band, 32\ncensus_band:\n.skip 32\n.popsection\n");
)";

std::set<std::string> names_of(const std::vector<census::WritableSymbol>& symbols) {
    std::set<std::string> names;
    for (const auto& s : symbols) names.insert(s.name);
    return names;
}

class CompiledObject : public ::testing::TestWithParam<const char*> {};

TEST_P(CompiledObject, FindsTheProgramsWritableDataAndNothingElse) {
    const auto dir = std::filesystem::temp_directory_path() / ("census_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto source = dir / "sample.cpp";
    const auto object = dir / "sample.o";
    std::ofstream(source) << kSource;
    const std::string command = std::string(build_paths::cxx_compiler) + " -std=c++20 -c " + GetParam() + " -o " +
                                object.string() + " " + source.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<census::WritableSymbol> symbols;
    std::string error;
    ASSERT_TRUE(census::read_writable_symbols(object.string(), symbols, error)) << error;
    std::filesystem::remove_all(dir);

    const std::set<std::string> expected = {"counter_word", "(anonymous namespace)::g_split", "local_static(int)::seen",
                                            "guarded_static(int)::cell", "per_thread", "census_band"};
    EXPECT_EQ(names_of(symbols), expected);
    for (const auto& s : symbols) {
        EXPECT_EQ(s.in_image, s.name == "census_band") << s.name;
        EXPECT_EQ(s.thread_local_, s.name == "per_thread") << s.name;
    }
}

// Plain, optimised (where a variable is split into its fields) and under the
// sanitizers (which add descriptors and renamed copies of their own).
INSTANTIATE_TEST_SUITE_P(Builds, CompiledObject,
                         ::testing::Values("-O0", "-O2", "-O2 -fsanitize=address", "-O2 -fsanitize=thread",
                                           "-O1 -g -fsanitize=address,undefined"));

TEST(ReaderRules, CompilerMadeNamesAreLeftOut) {
    struct Case {
        const char* raw;
        bool made;
    } const cases[] = {
        {"__unnamed_12", true},
        {"___asan_gen_.3", true},
        {"__odr_asan_gen__ZN1a1bE", true},
        {"_ZGVZ4funcvE4cell", true},
        {".str.4", true},
        {"__const.main.table", true},
        {"_ZN12_GLOBAL__N_16g_loopE.0", false},
        {"counter_word", false},
        {"_ZZ4funcvE4cell", false},
    };
    for (const auto& c : cases) EXPECT_EQ(census::compiler_made(c.raw), c.made) << c.raw;
}

TEST(ReaderRules, SplitPiecesAreListedUnderTheirVariable) {
    struct Case {
        const char* raw;
        const char* listed;
    } const cases[] = {
        {"_ZN12_GLOBAL__N_16g_loopE.0", "(anonymous namespace)::g_loop"},
        {"_ZN12_GLOBAL__N_16g_loopE.12", "(anonymous namespace)::g_loop"},
        {"_ZL5tableE.lto_priv.0", "_ZL5tableE"},
        {"plain.name", "plain.name"},
        {"_ZZ4funcvE4cell", "func()::cell"},
        {"vornax_band_boot", "vornax_band_boot"},
    };
    for (const auto& c : cases) EXPECT_EQ(census::listed_name(c.raw), c.listed) << c.raw;
}

TEST(ReaderRules, OnlySectionsWrittenAfterStartUpCount) {
    struct Case {
        const char* name;
        unsigned long flags;
        unsigned type;
        bool writable;
    } const cases[] = {
        {".bss", SHF_WRITE | SHF_ALLOC, SHT_NOBITS, true},
        {".data.counter", SHF_WRITE | SHF_ALLOC, SHT_PROGBITS, true},
        {".tbss", SHF_WRITE | SHF_ALLOC | SHF_TLS, SHT_NOBITS, true},
        {".data.rel.ro", SHF_WRITE | SHF_ALLOC, SHT_PROGBITS, false},
        {".data.rel.ro.local", SHF_WRITE | SHF_ALLOC, SHT_PROGBITS, false},
        {".init_array", SHF_WRITE | SHF_ALLOC, SHT_INIT_ARRAY, false},
        {".rodata", SHF_ALLOC, SHT_PROGBITS, false},
        {"asan_globals", SHF_WRITE | SHF_ALLOC, SHT_PROGBITS, false},
    };
    for (const auto& c : cases) EXPECT_EQ(census::writable_section(c.name, c.flags, c.type), c.writable) << c.name;
}

TEST(ReaderRules, AFileThatIsNoObjectIsRefused) {
    const auto path = std::filesystem::temp_directory_path() / ("census_not_elf_" + std::to_string(::getpid()));
    std::ofstream(path) << "not an object at all, just text that is long enough to hold a header";
    std::vector<census::WritableSymbol> symbols;
    std::string error;
    EXPECT_FALSE(census::read_writable_symbols(path.string(), symbols, error));
    EXPECT_NE(error.find("not a 64-bit"), std::string::npos) << error;
    std::filesystem::remove(path);
    EXPECT_FALSE(census::read_writable_symbols(path.string(), symbols, error));
}

}  // namespace
