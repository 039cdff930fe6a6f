// The mod host: the scan of the mods folder, the selection file and the loading
// of one mod into its sandbox.
#include "mods/lua/mod_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "mods/lua/lua_library.h"

#include "mods/lua/mod_api_services.h"
#include "platform/path_order.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameBytes = 80;
constexpr int kHeaderLines = 32;
constexpr std::size_t kHeaderValueBytes = 240;

struct ModHost {
    // Has to stay ahead of `mods`: members are destroyed in reverse order, and the entries'
    // sandboxes still point at this count while they close.
    std::size_t all_bytes = 0;  // held by every mod state together (outlives the states)
    fs::path folder;
    std::vector<std::unique_ptr<ModEntry>> mods;
};

ModHost& host() {
    static ModHost h;
    return h;
}

bool regular_following(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The "-- name:" and "-- description:" lines among the first 32.
void read_header(ModEntry* entry) {
    std::ifstream in(entry->script_path);
    std::string line;
    for (int n = 0; n < kHeaderLines && std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        static const char* const kKeys[] = {"name", "description"};
        for (const char* key : kKeys) {
            const std::string prefix = std::string("-- ") + key + ":";
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            std::size_t at = prefix.size();
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
            std::string value = line.substr(at, kHeaderValueBytes);
            if (key[0] == 'n') entry->display_name = value;
            else entry->description = value;
        }
    }
}

// The lines of enabled.txt: every line counts, one trailing CR is dropped.
std::vector<std::string> read_selection(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Nothing else is trimmed, so "fly.lua " with a trailing space does not select "fly.lua".
        lines.push_back(line);
    }
    return lines;
}

// `format` may hold one or two %s; printf ignores the surplus argument, so a one-name message can
// leave `b` null.
void play_log(const char* format, const char* a, const char* b = nullptr) {
    std::fprintf(stderr, format, a, b);
    std::fflush(stderr);
}

// True means there is nothing left to do: the script was already there, was written now, or this
// build has none.
bool write_builtin(const fs::path& folder, const char* name, const char* fail_text, std::string* error) {
    const fs::path script = folder / name / "main.lua";
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as present and is left
    // as it is.
    if (fs::exists(fs::symlink_status(script, ec))) return true;
    const std::string text = mod_builtin_script(name);
    if (text.empty()) return true;  // this build has none to write
    fs::create_directories(folder / name, ec);
    if (ec) {
        *error = ec.message();
        return false;
    }
    std::FILE* f = std::fopen(script.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may not reach the file until fclose, so its failure counts as a failed write.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        *error = fail_text;
        return false;
    }
    return true;
}

// The mod state's opening, run protected with the entry as light user data.
int open_api(lua_State* L) {
    ModEntry* entry = static_cast<ModEntry*>(lua_touserdata(L, 1));
    lua_sandbox_open_libraries(L, LuaSandboxKind::mod);
    mod_publish_api(L, entry);
    return 0;
}

// Records the failure without logging it. In mod_load it follows mod_unload, which leaves `error`
// and `failed` untouched.
void fail(ModEntry* entry, const std::string& error) {
    entry->error = error;
    entry->failed = true;
}

}  // namespace

ModEntry::~ModEntry() { lua_sandbox_close(&sandbox); }

// Hands out the live list: its order is the order in which hooks run, and mods_init destroys the
// entries in it.
std::vector<std::unique_ptr<ModEntry>>& mods_list() { return host().mods; }
std::size_t mods_bytes_in_use() { return host().all_bytes; }
int mods_count() { return static_cast<int>(host().mods.size()); }

ModInfo mods_get_info(int index) {
    ModInfo info;
    // An index out of range gives a default ModInfo, not an error.
    if (index < 0 || index >= mods_count()) return info;
    const ModEntry& e = *host().mods[static_cast<std::size_t>(index)];
    info.name = e.name;
    info.display_name = e.display_name;
    info.description = e.description;
    info.error = e.error;
    info.enabled = e.enabled;
    info.failed = e.failed;
    return info;
}

// Collects the files to run: the main script first, then, for a "main.lua", the other .lua files
// beside it in sorted order. All are read before any runs, so an unreadable file fails the mod
// before its first line executes.
bool mod_read_scripts(const fs::path& script_path, std::vector<ScriptChunk>* chunks_out, std::string* error_out) {
    chunks_out->clear();
    std::vector<fs::path> files{script_path};
    if (script_path.filename() == "main.lua") {
        std::vector<fs::path> others;
        std::error_code ec;
        fs::directory_iterator it(script_path.parent_path(), ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path p = it->path();
            // This check follows links, so a linked script gets into the list and then fails the
            // whole mod at the stricter check below, instead of being silently left out.
            if (p.filename() == "main.lua" || p.extension() != ".lua" || !regular_following(p)) continue;
            others.push_back(p);
            // `files` already holds the main script, so it counts toward the limit.
            if (files.size() + others.size() > static_cast<std::size_t>(kModMaxFiles)) {
                *error_out = "Mod exceeds 32 Lua files";
                return false;
            }
        }
        if (ec) {
            *error_out = "Cannot scan mod scripts: " + ec.message();
            return false;
        }
        // A directory scan has no defined order; sorting makes scripts that depend on one
        // another's globals run the same way each time.
        std::sort(others.begin(), others.end(), path_less);
        files.insert(files.end(), others.begin(), others.end());
    }
    std::size_t total = 0;
    for (const fs::path& file : files) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(file, ec);
        // Comparing with what is left cannot wrap, because `total` stays within the limit. With 1
        // MiB allowed and 1,000,000 bytes taken, the next file may have at most 48,576.
        if (ec || size > kModMaxScriptBytes - total) {
            *error_out = "Mod scripts exceed 1 MiB or cannot be read";
            return false;
        }
        total += static_cast<std::size_t>(size);
        if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
            *error_out = "Mod scripts must be regular files";
            return false;
        }
        ScriptChunk chunk;
        // The leading "@" tells Lua that the chunk name is a file name, so errors read like
        // "main.lua:3: ...".
        chunk.name = "@" + file.filename().string();
        chunk.text.resize(static_cast<std::size_t>(size));
        // O_NOFOLLOW: the file checked above is the file read.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        bool whole = fd >= 0;
        std::size_t got = 0;
        while (whole && got < chunk.text.size()) {
            const ssize_t n = ::read(fd, chunk.text.data() + got, chunk.text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file ended before the size measured above, which counts as a failure
            // just like a read error.
            if (n <= 0) whole = false;
            else got += static_cast<std::size_t>(n);
        }
        char extra = 0;
        // One more byte would mean the file grew after it was measured, and the script would be
        // cut off.
        if (whole && ::read(fd, &extra, 1) != 0) whole = false;  // it must end there
        if (fd >= 0) ::close(fd);
        if (!whole) {
            *error_out = "Cannot read mod script: " + file.filename().string();
            return false;
        }
        chunks_out->push_back(std::move(chunk));
    }
    return true;
}

// The hook numbers are references into the registry of the state being closed, so they must go
// with it; used on a new state they would name other values. `enabled`, `failed` and `error` stay
// for the caller to set.
void mod_unload(ModEntry* entry) {
    lua_sandbox_close(&entry->sandbox);
    for (std::vector<int>& list : entry->hooks) list.clear();
    entry->loading = false;
}

// Loads or reloads: whatever the entry held is dropped first. Files are read before a state is
// made, then the API is opened and the chunks run in order in one state, sharing its globals. On
// failure the entry keeps no state or hooks, just `failed` and the error text.
bool mod_load(ModEntry* entry) {
    mod_unload(entry);
    entry->failed = false;
    entry->error.clear();
    std::vector<ScriptChunk> chunks;
    std::string error;
    if (!mod_read_scripts(entry->script_path, &chunks, &error)) {
        fail(entry, error);
        return false;
    }
    LuaSandbox& box = entry->sandbox;
    // The limits are set before the state is made, because its allocator works from this record
    // from the first allocation on.
    box.cap = kModStateCap;
    box.shared = &host().all_bytes;
    box.shared_cap = kModAllStatesCap;
    box.budget_message = "mod exceeded its instruction budget";
    lua_State* L = lua_sandbox_new_state(&box);
    if (!L) {
        fail(entry, "Cannot allocate Lua state");
        return false;
    }
    // One budget for the whole load: the opening and every chunk.
    lua_sandbox_arm(&box, kModLoadBudget);
    lua_pushcfunction(L, open_api);
    lua_pushlightuserdata(L, entry);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        lua_settop(L, 0);
        mod_unload(entry);
        fail(entry, "Cannot initialize mod API");
        play_log("[mod:%s] disabled: %s\n", entry->name.c_str(), entry->error.c_str());
        return false;
    }
    // Raised only while the scripts run; api_hook accepts registrations during this window alone.
    entry->loading = true;
    bool ok = true;
    for (const ScriptChunk& chunk : chunks) {
        // A chunk is compiled and run before the next one is compiled, and the first failure stops
        // the rest.
        if (lua_sandbox_load_text(L, chunk.text.data(), chunk.text.size(), chunk.name.c_str()) != LUA_OK ||
            lua_pcall(L, 0, 0, 0) != LUA_OK) {
            // Copied into a std::string now, since the message on the Lua stack is gone once the
            // state closes.
            error = lua_sandbox_error_text(L, "Lua initialization failed");
            lua_settop(L, 0);
            ok = false;
            break;
        }
    }
    entry->loading = false;
    // A spent budget fails the mod whatever its scripts caught on the way.
    if (box.spent) {
        ok = false;
        error = box.budget_message;
    }
    if (!ok) {
        mod_unload(entry);
        fail(entry, error);
        play_log("[mod:%s] disabled: %s\n", entry->name.c_str(), entry->error.c_str());
        return false;
    }
    play_log("[mod:%s] loaded\n", entry->name.c_str());
    return true;
}

// Writes the names to a temporary file, flushes it to disk and renames it over the old one, so an
// interrupted save leaves the previous selection intact. Names in the old file that match no
// listed mod are lost.
bool mods_save_selection(std::string* error_out) {
    ModHost& h = host();
    const fs::path temp = h.folder / "enabled.txt.tmp";
    const fs::path target = h.folder / "enabled.txt";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *error_out = "Cannot save mod selection";
        return false;
    }
    std::string text;
    // Goes by `enabled` alone, so a mod that failed stays selected and is tried again at the next
    // start.
    for (const auto& e : h.mods)
        if (e->enabled) text += e->name + "\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
              ::fsync(fileno(f)) == 0;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        *error_out = "Cannot write mod selection";
        return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        *error_out = "Cannot replace mod selection";
        return false;
    }
    // Written through: the folder's entry is on disk too.
    const int dir = ::open(h.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Enabling loads the mod first, so one that cannot load is not newly selected. Enabling a mod that
// is already on reloads it.
bool mods_set_enabled(int index, bool enable, std::string* error_out) {
    ModHost& h = host();
    if (index < 0 || index >= mods_count()) {
        *error_out = "Unknown mod";
        return false;
    }
    ModEntry* entry = h.mods[static_cast<std::size_t>(index)].get();
    if (enable && !mod_load(entry)) {
        *error_out = entry->error;
        return false;
    }
    const bool was = entry->enabled;
    entry->enabled = enable;
    if (!mods_save_selection(error_out)) {
        // Rolls back the flag, and unloads the mod only if this call turned it on; a mod that was
        // already enabled keeps its freshly loaded state.
        entry->enabled = was;
        if (enable && !was) mod_unload(entry);
        return false;
    }
    // Unloading waits until the save has succeeded, so a failed disable leaves the mod running.
    if (!enable) mod_unload(entry);
    return true;
}

// Rebuilds the list from the folder, closing the states of the old one. Problems with single mods
// are gathered in the error text while the scan goes on, so false can also mean that the list is
// usable but some mods were skipped or failed.
bool mods_init(const char* root, int movement_default, std::string* error_out) {
    ModHost& h = host();
    std::string& error = *error_out;
    h.mods.clear();
    error.clear();
    try {
        h.folder = fs::path(root ? root : "mods");
        std::error_code ec;
        fs::create_directories(h.folder, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        if (!write_builtin(h.folder, "zumel-movement", "Cannot create ZUMEL movement mod", &error) ||
            !write_builtin(h.folder, "speed-coordinates", "Cannot create speed and coordinates mod", &error))
            return false;
        const fs::path selection_file = h.folder / "enabled.txt";
        // Whether the file exists matters, not what it holds: an empty one means no mod is
        // enabled, while a missing one brings in `movement_default`.
        const bool had_selection = fs::exists(fs::symlink_status(selection_file, ec));
        const std::vector<std::string> selection =
            had_selection ? read_selection(selection_file) : std::vector<std::string>{};

        std::vector<fs::path> candidates;
        fs::directory_iterator it(h.folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path p = it->path();
            const std::string name = p.filename().string();
            // Names with a line break are skipped because enabled.txt holds one name per line. The
            // "off_" prefix hides a file or folder from the host.
            if (name.empty() || name.size() > kMaxNameBytes || name.rfind("off_", 0) == 0 ||
                name.find_first_of("\r\n") != std::string::npos)
                continue;
            // Kept apart from `ec`, which steers the loop: a failed check on one item must not end
            // the scan.
            std::error_code sec;
            if (fs::is_directory(p, sec)) {
                if (regular_following(p / "main.lua")) candidates.push_back(p / "main.lua");
            } else if (fs::is_regular_file(p, sec) && p.extension() == ".lua") {
                candidates.push_back(p);
            }
        }
        if (ec) {
            h.mods.clear();
            error = "Cannot scan mods: " + ec.message();
            return false;
        }
        // Fixes the order of the list, and with it the order in which mods load and their hooks
        // chain.
        std::sort(candidates.begin(), candidates.end(), path_less);

        for (const fs::path& script : candidates) {
            if (h.mods.size() >= static_cast<std::size_t>(kModMaxMods)) {
                error += "Too many mods (maximum 48)\n";
                break;
            }
            std::error_code sec;
            const std::uintmax_t size = fs::file_size(script, sec);
            if (sec || size > kModMaxScriptBytes) {
                error += fs::absolute(script).lexically_normal().string() + ": script exceeds 1 MiB\n";
                continue;
            }
            auto entry = std::make_unique<ModEntry>();
            // A folder mod is named after its folder and a single file after itself, extension
            // included: "jump/main.lua" gives "jump" and "fly.lua" stays "fly.lua". These are the
            // names matched against the selection.
            entry->name = script.filename() == "main.lua" ? fs::absolute(script).lexically_normal().parent_path().filename().string()
                                                          : script.filename().string();
            entry->display_name = entry->name;
            entry->script_path = script;
            read_header(entry.get());
            entry->enabled = had_selection
                                 ? std::find(selection.begin(), selection.end(), entry->name) != selection.end()
                                 : (movement_default && entry->name == "zumel-movement");
            // A mod that fails to load is still added below, so its error can be shown through
            // mods_get_info.
            if (entry->enabled && !mod_load(entry.get()))
                error += entry->name + ": " + entry->error + "\n";
            h.mods.push_back(std::move(entry));
        }
        // Writes the default selection out on the first run, so later starts read the file and
        // `movement_default` no longer applies.
        if (!had_selection) {
            std::string save_error;
            if (!mods_save_selection(&save_error)) {
                error = save_error;
                return false;
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return error.empty();
}
