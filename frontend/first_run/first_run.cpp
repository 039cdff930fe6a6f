#include "frontend/first_run/first_run.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string_view>
#include <system_error>

#include "frontend/first_run/extract.h"
#include "hosting/romdata/romdata_build.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

const char* const kFirstRunAssets[9] = {
    "build/assets/files.tsv",         "build/assets/handles.tsv",     "build/assets/orvelfs.tsv",
    "build/assets/orvelfs_fnt.bin",   "build/assets/orvelfs_fat.bin", "build/assets/orvelfs_ovt9.bin",
    "build/assets/romdata.bin",       "build/assets/romdata.manifest",
    "extracted/qvd/files/data/sound_data.sdat",
};

namespace {

const std::string* g_recipe_override = nullptr;
const std::string* g_manifest_override = nullptr;

// The build's own tables, byte for byte (empty in a build made without them).
std::string_view recipe_resource() {
    return g_recipe_override ? std::string_view(*g_recipe_override) : romdata_embedded_recipe();
}
std::string_view manifest_resource() {
    return g_manifest_override ? std::string_view(*g_manifest_override) : romdata_embedded_manifest();
}

std::string asset_root() {
    const char* root = env_get("VORNAX_ASSET_ROOT");
    return root ? root : ".";
}

std::string under_root(const std::string& root, const char* relative) { return root + "/" + relative; }

bool usable_file(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st)) return false;
    std::uintmax_t size = fs::file_size(path, ec);
    return !ec && size != 0;
}

// Writes a resource to a file that must not exist yet, all bytes at once; a
// failed or short write removes the file again.
bool write_resource(const std::string& path, std::string_view bytes) {
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0) ok = false;
    if (!ok) remove_file(path);
    return ok;
}

// The build's recipe and manifest beside the asset root for one extraction:
// each is written only where no usable file lies, and only the ones written
// here are removed again.
class TablesBeside {
public:
    explicit TablesBeside(const std::string& root)
        : recipe_(under_root(root, "romdata.recipe.tsv")), manifest_(under_root(root, "romdata.manifest")) {
        if (!usable_file(recipe_)) made_recipe_ = write_resource(recipe_, recipe_resource());
        if (!usable_file(manifest_)) made_manifest_ = write_resource(manifest_, manifest_resource());
    }
    ~TablesBeside() {
        if (made_recipe_) remove_file(recipe_);
        if (made_manifest_) remove_file(manifest_);
    }
    TablesBeside(const TablesBeside&) = delete;
    TablesBeside& operator=(const TablesBeside&) = delete;
    bool usable() const { return usable_file(recipe_) && usable_file(manifest_); }

private:
    std::string recipe_, manifest_;
    bool made_recipe_ = false, made_manifest_ = false;
};

// Runs the extraction on a worker thread with its lines going to the log, and
// keeps the front end's window alive every 16 ms until it ends. A quit stops
// the extraction (which then keeps nothing) and is posted again.
bool run_import(const std::string& root, const std::string& log_path, u32* picture, const FirstRunUi& ui,
                bool* log_written) {
    std::FILE* log = std::fopen(log_path.c_str(), "w");
    if (!log) {
        std::fprintf(stderr, "[first-run] %s could not be created (%s); the import does not run\n", log_path.c_str(),
                     std::strerror(errno));
        return false;
    }
    *log_written = true;
    std::atomic<bool> cancel{false};
    ExtractRequest request;
    request.destination = root;
    request.out = log;
    request.cancel = &cancel;
    std::future<int> done;
    try {
        done = std::async(std::launch::async, [request] { return extract_run(request); });
    } catch (const std::system_error&) {
        std::fclose(log);
        return false;
    }
    bool quit = false;
    for (unsigned tick = 0;; ++tick) {
        if (done.wait_for(std::chrono::milliseconds(16)) == std::future_status::ready) break;
        if (ui.pump && ui.pump()) {
            quit = true;
            cancel = true;
            done.wait();
            if (ui.post_quit) ui.post_quit();
            break;
        }
        if (picture && ui.draw_progress) ui.draw_progress(picture, tick, kFirstRunTitle);
        if (picture && ui.present) ui.present(picture);
    }
    int code = 1;
    try {
        code = done.get();
    } catch (...) {
        code = 1;
    }
    std::fclose(log);
    return !quit && code == 0 && first_run_assets_present();
}

// A stream that writes each byte to two streams (the command's narration to
// standard output and to its log).
struct StreamPair {
    std::FILE* first;
    std::FILE* second;
};
ssize_t write_both(void* cookie, const char* bytes, size_t size) {
    auto* pair = static_cast<StreamPair*>(cookie);
    const size_t first = std::fwrite(bytes, 1, size, pair->first);
    std::fwrite(bytes, 1, size, pair->second);
    return static_cast<ssize_t>(first);
}
int close_both(void* cookie) {
    auto* pair = static_cast<StreamPair*>(cookie);
    std::fflush(pair->first);
    std::fflush(pair->second);
    delete pair;
    return 0;
}
std::FILE* both_streams(std::FILE* first, std::FILE* second) {
    auto* pair = new StreamPair{first, second};
    cookie_io_functions_t io{};
    io.write = &write_both;
    io.close = &close_both;
    std::FILE* f = fopencookie(pair, "w", io);
    if (!f) delete pair;
    return f;
}

// The play log keeps the reason the extraction gave (its "##REASON" line), so a
// failed first run can be understood from the log alone.
void report_failure_reason(const std::string& log_path) {
    std::string text;
    if (!read_text_file(log_path, text)) return;
    std::size_t at = text.rfind("##REASON ");
    if (at == std::string::npos) return;
    std::size_t end = text.find('\n', at);
    std::string reason = text.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
    std::fprintf(stderr, "[first-run] extraction failed: %s (%s)\n", reason.c_str(), log_path.c_str());
}

}  // namespace

void first_run_resources_override(const std::string* recipe, const std::string* manifest) {
    g_recipe_override = recipe;
    g_manifest_override = manifest;
}

bool first_run_assets_present() {
    const std::string root = asset_root();
    for (const char* relative : kFirstRunAssets)
        if (!usable_file(under_root(root, relative))) return false;
    return true;
}

bool first_run_extract(u32* picture, const FirstRunUi& ui) {
    if (first_run_assets_present()) return true;
    const std::string root = asset_root();
    const std::string log = under_root(root, "extraction.log");

    bool ok = false, can_extract = false, log_written = false;
    {
        TablesBeside tables(root);
        can_extract = tables.usable();
        if (can_extract) {
            ok = run_import(root, log, picture, ui, &log_written);
            if (!ok && log_written) report_failure_reason(log);
        } else {
            std::fprintf(stderr,
                         "[first-run] the game data under %s is incomplete and cannot be rebuilt: this program was "
                         "built without its build tables and no romdata.recipe.tsv and romdata.manifest lie beside "
                         "the game\n",
                         root.c_str());
        }
    }
    // The status line names the log only when there is one to read; a build
    // that cannot extract says so and what would let it.
    const bool build_has_tables = !recipe_resource().empty() && !manifest_resource().empty();
    const char* status = !can_extract  ? (build_has_tables ? kBlockedTablesStatus : kNoTablesStatus)
                         : log_written ? "Put your .qvr beside the game; retry. See extraction.log."
                                       : "Put your .qvr beside the game; retry. (extraction.log could not be made.)";
    if (!ok && ui.status_line) std::snprintf(ui.status_line, kStatusLineBytes, "%s", status);
    return ok;
}

int extract_command(int argc, char** args) {
    if (argc > 1) {
        std::fputs("usage: vornax --extract [DUMP]\n", stderr);
        return 2;
    }
    ExtractRequest request;
    if (argc == 1) request.rom = args[0];
    const char* root = env_get("VORNAX_ASSET_ROOT");
    if (root && *root) {
        request.destination = root;
    } else {
        request.destination = program_dir();
        if (request.destination.empty()) request.destination = ".";
    }
    // The narration goes to standard output and, as the first run keeps it,
    // to extraction.log in the asset root; without the log it goes on alone.
    const std::string log_path = under_root(request.destination, "extraction.log");
    std::FILE* log = std::fopen(log_path.c_str(), "w");
    if (!log)
        std::fprintf(stderr, "[first-run] %s could not be created (%s); the narration goes to standard output only\n",
                     log_path.c_str(), std::strerror(errno));
    std::FILE* both = log ? both_streams(stdout, log) : nullptr;
    request.out = both ? both : stdout;
    int code = 1;
    {
        // Without usable tables the extraction itself says which one is missing.
        TablesBeside tables(request.destination);
        code = extract_run(request);
    }
    if (both) std::fclose(both);
    if (log) std::fclose(log);
    // A dump that is damaged, missing or unreadable is the player's to mend
    // (the narration said how): a start-up failure the user can act on.
    return code == 0 ? 0 : 2;
}
