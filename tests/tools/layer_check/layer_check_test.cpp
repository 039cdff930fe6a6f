// The layer check on small trees made for the case: an include that goes up,
// one routed through the caller's services header, the open services, a folder
// in no layer, the list of upward includes still to route, and the doc's layer
// table against the machine-readable one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/run_vornax.h"

namespace {

// host/settings stands in two rows, as a host folder and as an open service, so layers below host
// may include it. The columns are split by tabs.
const char* const kTable =
    "# layer\tfolder\n"
    "platform\tplatform\n"
    "system\thal/boot\n"
    "game\tsrc/framework\n"
    "host\thost/frame\n"
    "host\thost/settings\n"
    "open\thost/settings\n";

// The doc's layer table as kTable gives it, between text of its own.
const char* const kDocRows =
    "| layer | folders | what it is |\n"
    "|---|---|---|\n"
    "| platform | `platform` | the operating system |\n"
    "| system | `hal/boot` | the boot pieces |\n"
    "| game | `src/framework` | the process framework |\n"
    "| host | `host/frame`, `host/settings` | the frame loop and the settings |\n";

// Puts the rows between the two marks that enclose the layer table in the doc. The text before and
// after them lets a test see that it is left alone.
std::string doc(const std::string& rows) {
    return "# Architecture\n\nLayers.\n\n<!-- layer table -->\n" + rows + "<!-- end of layer table -->\n\nMore.\n";
}

// The files are pairs of path and contents. The doc agrees with kTable unless a case replaces it,
// so a tree with one bad file has no fault in its doc as well.
struct Tree {
    std::vector<std::pair<std::string, std::string>> files;
    std::string architecture = doc(kDocRows);
};

// Writes the table, the doc and the files into dir, then runs the check on that folder. The table
// and doc are written on each call, so a second call with a changed tree replaces them.
VornaxRun layer_check(const TempDir& dir, const Tree& tree, const char* table = kTable, bool write_doc = false) {
    dir.write("docs/layers.tsv", table);
    dir.write("docs/ARCHITECTURE.md", tree.architecture);
    for (const auto& [name, text] : tree.files) dir.write(name, text);
    VornaxRunOptions check;
    check.program = build_paths::source("tools/layer_check/layer-check");
    check.copy_binary = false;
    check.folder = dir.path();
    // The option goes in front of the folder, which is the last argument.
    if (write_doc) check.args.push_back("--write-doc");
    check.args.push_back(dir.path());
    return run_vornax(check);
}

// A clean tree every case starts from: each file includes only its own layer
// and those below.
Tree clean_tree() {
    // Two includes here look upward but are allowed: base.cpp in the game layer takes
    // host/settings/options.h, an open service, and boot.cpp takes the services header of its own
    // folder. The headers that nothing includes are there as targets for the fault cases.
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
    }};
}

TEST(LayerCheck, ACleanTreePassesSilently) {
    TempDir dir;
    VornaxRun run = layer_check(dir, clean_tree());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    // A passing check prints nothing at all, so the exit code alone is not enough here.
    EXPECT_EQ(run.out, "");
}

struct Fault {
    const char* name;
    const char* file;
    const char* text;
    const char* expected;
};

// GoogleTest calls this to show the parameter; without it the struct would be printed as raw
// bytes.
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

class LayerCheckFault : public ::testing::TestWithParam<Fault> {};

TEST_P(LayerCheckFault, IsNamedWithFileAndInclude) {
    const Fault& fault = GetParam();
    TempDir dir;
    Tree tree = clean_tree();
    // The one file added to a clean tree, so the failure can only come from it.
    tree.files.emplace_back(fault.file, fault.text);
    VornaxRun run = layer_check(dir, tree);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    // The expected text may be just a part of the line printed, which lets a case leave out the
    // wording that another case already covers.
    EXPECT_NE(run.out.find(fault.expected), std::string::npos) << run.out;
}

// The line number in a message is that of the include: the game header stands on the third line of
// platform/file.h, hence :3. The relative path ../../host/frame/frame.h leads from src/framework
// to host/frame/frame.h and is reported in that form. The names double as test names, so they hold
// letters only.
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
              "layer check: folder src/actors is in no layer (docs/layers.tsv)"},
        // Every layer reaches the open services, so one that stood on a higher
        // layer would close a circle: even the system layer may not be under it.
        Fault{"OpenServiceStandsOnAHigherLayer", "host/settings/options.cpp", "#include \"hal/boot/boot.h\"\n",
              "layer check: host/settings/options.cpp:1 includes hal/boot/boot.h: an open service may include "
              "only platform, the toolkit and the other open services, not the system layer (hal/boot)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerCheck, ABrokenTableIsRefused) {
    TempDir dir;
    // The misspelt layer name makes the table itself the fault, which is reported on standard
    // output with exit code 1.
    VornaxRun run = layer_check(dir, clean_tree(), "gaem\thal/boot\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("no layer \"gaem\""), std::string::npos) << run.out;
    dir.write("docs/layers.tsv", "");
    VornaxRunOptions check;
    check.program = build_paths::source("tools/layer_check/layer-check");
    check.copy_binary = false;
    check.folder = dir.path();
    // A second argument names the table to use. This one does not exist, and a table that cannot
    // be read gives exit code 2, apart from the 1 for faults found.
    check.args = {dir.path(), dir.file("no-such-table.tsv")};
    EXPECT_EQ(run_vornax(check).exit_code, 2);
}

// rows replaces the layer table in the doc; the single text "-" asks for a doc without the marks.
// lines is the exact number of lines printed, so an extra complaint fails the case too.
struct DocFault {
    const char* name;
    std::string rows;
    const char* expected;
    size_t lines = 1;  // the faults printed in all
};

void PrintTo(const DocFault& fault, std::ostream* os) { *os << fault.name; }

class LayerCheckDoc : public ::testing::TestWithParam<DocFault> {};

TEST_P(LayerCheckDoc, ARowThatDiffersFromTheTableIsNamed) {
    const DocFault& fault = GetParam();
    TempDir dir;
    Tree tree = clean_tree();
    // For "-" the rows are still in the doc and only the marks around them are gone, so the case
    // shows that the table is found by its marks.
    tree.architecture = fault.rows == "-" ? "# Architecture\n\n" + std::string(kDocRows) : doc(fault.rows);
    VornaxRun run = layer_check(dir, tree);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(fault.expected), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("layer-check --write-doc"), std::string::npos) << run.out;
    // Counts line ends. With one line expected, the fault and the hint to run --write-doc must
    // stand on the same line.
    size_t lines = 0;
    for (char c : run.out) lines += c == '\n';
    EXPECT_EQ(lines, fault.lines) << run.out;
}

// Changes the first place where from occurs in the doc's rows. If from is not there, the text
// returned is no table, so a case whose pattern no longer fits kDocRows fails instead of testing
// unchanged rows.
std::string rows_with(const std::string& from, const std::string& to) {
    std::string rows = kDocRows;
    const size_t at = rows.find(from);
    return at == std::string::npos ? "(row not found)" : rows.replace(at, from.size(), to);
}

// A case changes one thing in the rows. In FolderOfAnotherLayer the system row keeps hal/boot, so
// only the game row is wrong and one line is printed. The misspelt platform row gives two: an
// unknown row and a missing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCheckDoc,
    ::testing::Values(
        DocFault{"FolderMissing", rows_with("`host/frame`, `host/settings`", "`host/frame`"),
                 "layer check: docs/ARCHITECTURE.md: row host lacks host/settings, which docs/layers.tsv puts in the "
                 "host layer"},
        DocFault{"FolderOfAnotherLayer", rows_with("`src/framework`", "`src/framework`, `hal/boot`"),
                 "layer check: docs/ARCHITECTURE.md: row game lists hal/boot, which docs/layers.tsv puts in the system "
                 "layer"},
        DocFault{"FolderInNoLayer", rows_with("`src/framework`", "`src/framework`, `src/actors`"),
                 "layer check: docs/ARCHITECTURE.md: row game lists src/actors, which docs/layers.tsv puts in no layer"},
        DocFault{"RowMissing", rows_with("| system | `hal/boot` | the boot pieces |\n", ""),
                 "layer check: docs/ARCHITECTURE.md: the layer table has no row system, which docs/layers.tsv gives "
                 "`hal/boot`"},
        DocFault{"RowsOutOfOrder",
                 rows_with("| system | `hal/boot` | the boot pieces |\n| game | `src/framework` | the process framework |",
                           "| game | `src/framework` | the process framework |\n| system | `hal/boot` | the boot pieces |"),
                 "layer check: docs/ARCHITECTURE.md: the layer table has row system above a higher layer"},
        DocFault{"NoSuchLayer", rows_with("| platform |", "| plattform |"),
                 "layer check: docs/ARCHITECTURE.md: the layer table has a row \"plattform\", which is no layer",
                 // and the platform row is missing
                 2},
        DocFault{"NoMarks", "-", "layer check: docs/ARCHITECTURE.md shows no layer table"}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows are written from the table, each keeping what it says of its layer;
// the text around them stays.
TEST(LayerCheck, WriteDocWritesTheRowsFromTheTable) {
    TempDir dir;
    Tree tree = clean_tree();
    // These rows are wrong in several ways at once: hal/boot is under platform, the system row is
    // missing, host stands before game and lacks a folder, and game lists none.
    tree.architecture = doc(
        "| layer | folders | what it is |\n"
        "|---|---|---|\n"
        "| platform | `platform`, `hal/boot` | the operating system |\n"
        "| host | `host/frame` | the frame loop and the settings |\n"
        "| game | | the process framework |\n");
    VornaxRun run = layer_check(dir, tree, kTable, true);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    // The rows come out in the table's order with the table's folders. The system row had no text
    // to keep, so its last cell is empty.
    EXPECT_EQ(dir.read("docs/ARCHITECTURE.md"),
              doc("| layer | folders | what it is |\n"
                  "|---|---|---|\n"
                  "| platform | `platform` | the operating system |\n"
                  "| system | `hal/boot` |  |\n"
                  "| game | `src/framework` | the process framework |\n"
                  "| host | `host/frame`, `host/settings` | the frame loop and the settings |\n"));

    // Without the marks there is nothing to write, and the doc stays.
    tree.architecture = "# Architecture\n";
    // The same folder is used again; this call first overwrites the doc with the one that has no
    // marks.
    run = layer_check(dir, tree, kTable, true);
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("has no layer table to write"), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("docs/ARCHITECTURE.md"), "# Architecture\n");
}

TEST(LayerCheck, ADocThatCannotBeReadIsRefused) {
    TempDir dir;
    // Run only to lay out the tree and its table; the result is not looked at.
    layer_check(dir, clean_tree());
    VornaxRunOptions check;
    check.program = build_paths::source("tools/layer_check/layer-check");
    check.copy_binary = false;
    check.folder = dir.path();
    // The third argument names the doc, as the second names the table. The table is there and can
    // be read, so exit code 2 comes from the doc alone.
    check.args = {dir.path(), "docs/layers.tsv", "docs/NO-SUCH.md"};
    VornaxRun run = run_vornax(check);
    EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("layer check: cannot read docs/NO-SUCH.md"), std::string::npos) << run.err;
}

}  // namespace
