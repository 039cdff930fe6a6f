// The layer check on small trees made for the case: an include that goes up,
// one routed through the caller's services header, the open services, a folder
// in no layer, and the list of upward includes still to route.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"

namespace {

const char* const kTable =
    "# layer\tfolder\n"
    "platform\tplatform\n"
    "system\thal/boot\n"
    "game\tsrc/framework\n"
    "host\thost/frame\n"
    "host\thost/settings\n"
    "open\thost/settings\n";

struct Tree {
    std::vector<std::pair<std::string, std::string>> files;
    std::string pending;
};

VornaxRun layer_check(const TempDir& dir, const Tree& tree, const char* table = kTable) {
    dir.write("docs/layers.tsv", table);
    dir.write("docs/layers-pending.tsv", tree.pending);
    for (const auto& [name, text] : tree.files) dir.write(name, text);
    VornaxRunOptions check;
    check.program = build_paths::source("tools/layer_check/layer-check");
    check.copy_binary = false;
    check.folder = dir.path();
    check.args = {dir.path()};
    return run_vornax(check);
}

// A clean tree every case starts from: each file includes only its own layer
// and those below.
Tree clean_tree() {
    return Tree{{
        {"platform/mem.h", "#pragma once\n"},
        {"hal/boot/boot.h", "#pragma once\n#include \"platform/mem.h\"\n"},
        {"hal/boot/boot_services.h", "#pragma once\nvoid frame_step();\n"},
        {"hal/boot/boot.cpp", "#include \"hal/boot/boot.h\"\n#include \"hal/boot/boot_services.h\"\n#include <vector>\n"},
        {"src/framework/base.cpp", "#include \"hal/boot/boot.h\"\n#include \"host/settings/options.h\"\n"},
        {"host/settings/options.h", "#pragma once\n"},
        {"host/frame/frame.cpp", "#include \"hal/boot/boot_services.h\"\n#include \"src/framework/base.h\"\n"},
        {"src/framework/base.h", "#pragma once\n"},
        {"host/frame/frame.h", "#pragma once\n"},
        {"src/framework/framework_services.h", "#pragma once\n"},
    }, ""};
}

TEST(LayerCheck, ACleanTreePassesSilently) {
    TempDir dir;
    VornaxRun run = layer_check(dir, clean_tree());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
}

struct Fault {
    const char* name;
    const char* file;
    const char* text;
    const char* expected;
};

void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

class LayerCheckFault : public ::testing::TestWithParam<Fault> {};

TEST_P(LayerCheckFault, IsNamedWithFileAndInclude) {
    const Fault& fault = GetParam();
    TempDir dir;
    Tree tree = clean_tree();
    tree.files.emplace_back(fault.file, fault.text);
    VornaxRun run = layer_check(dir, tree);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(fault.expected), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCheckFault,
    ::testing::Values(
        Fault{"SystemIncludesHost", "hal/boot/timer.cpp", "#include \"host/frame/frame.h\"\n",
              "layer check: hal/boot/timer.cpp:1 includes host/frame/frame.h: a system folder (hal/boot) "
              "reaches up into the host layer (host/frame)"},
        Fault{"PlatformIncludesGame", "platform/file.h", "#pragma once\n\n#include \"src/framework/base.h\"\n",
              "layer check: platform/file.h:3 includes src/framework/base.h"},
        // The caller's services header is its own; a header of the owner above
        // is not, even when its name says services.
        Fault{"AnotherLayersServicesHeader", "hal/boot/x.cpp", "#include \"src/framework/framework_services.h\"\n",
              "hal/boot/x.cpp:1 includes src/framework/framework_services.h"},
        // An include written relative to the file's own folder is resolved.
        Fault{"RelativeInclude", "src/framework/relative.cpp", "#include \"../../host/frame/frame.h\"\n",
              "src/framework/relative.cpp:1 includes host/frame/frame.h"},
        Fault{"UnlistedFolder", "src/actors/enemy.cpp", "#include \"hal/boot/boot.h\"\n",
              "layer check: folder src/actors is in no layer (docs/layers.tsv)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerCheck, APendingUpwardIncludeIsToleratedAndAStaleLineIsAFault) {
    TempDir dir;
    Tree tree = clean_tree();
    tree.files.emplace_back("hal/boot/timer.cpp", "#include \"host/frame/frame.h\"\n");
    tree.pending = "hal/boot/timer.cpp\thost/frame/frame.h\n";
    VornaxRun run = layer_check(dir, tree);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("1 upward include(s) still to route"), std::string::npos) << run.err;

    // Routed: the timer now declares what it needs in its own services header.
    tree.files.back().second = "#include \"hal/boot/boot_services.h\"\n";
    run = layer_check(dir, tree);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("lists hal/boot/timer.cpp -> host/frame/frame.h, which is no upward include any more"),
              std::string::npos)
        << run.out;
}

TEST(LayerCheck, ABrokenTableIsRefused) {
    TempDir dir;
    VornaxRun run = layer_check(dir, clean_tree(), "gaem\thal/boot\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("no layer \"gaem\""), std::string::npos) << run.out;
    dir.write("docs/layers.tsv", "");
    VornaxRunOptions check;
    check.program = build_paths::source("tools/layer_check/layer-check");
    check.copy_binary = false;
    check.folder = dir.path();
    check.args = {dir.path(), dir.file("no-such-table.tsv")};
    EXPECT_EQ(run_vornax(check).exit_code, 2);
}

}  // namespace
