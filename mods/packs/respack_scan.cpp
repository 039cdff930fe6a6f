// The packs folder: the scan that fills the registry at start-up, the pack
// page's list, and switching a pack on or off on disk ("off_" names and the
// ".disabled" marker; there is no selection file).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "mods/packs/respack.h"
#include "platform/path_order.h"

namespace fs = std::filesystem;

namespace {

// Only the presence of this file in a pack folder matters; its content is not read back here.
constexpr const char* kMarker = ".disabled";
constexpr const char* kMarkerText = "Disabled by the pack menu\n";

bool begins_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A marker counts when it exists (a link that points nowhere does not).
bool has_marker(const fs::path& folder) {
    // The error code form keeps a failed lookup from throwing; such a folder counts as having no
    // marker.
    std::error_code ec;
    return fs::exists(folder / kMarker, ec);
}

}  // namespace

// Earlier packs win ownership clashes, so the load order decides which packs are accepted. A
// rejected pack adds a line to the report and the scan goes on. The registry is emptied first, so
// an early return leaves it empty. error_out must not be null.
bool respack_scan(const char* root_text, std::string* error_out) {
    std::string& report = *error_out;
    respack_registry_clear();
    report.clear();
    const std::string root_name = root_text ? root_text : "";
    const fs::path root(root_name);
    try {
        std::error_code ec;
        const fs::file_status status = fs::status(root, ec);
        // A packs folder that does not exist is a normal setup with no packs, not an error.
        if (!fs::exists(status)) return true;
        if (!fs::is_directory(status)) {
            report = root_name + " is not a directory";
            return false;
        }
        // Folders are gathered and sorted before anything loads, because directory iteration has
        // no fixed order and clashes would otherwise be settled differently from run to run.
        std::vector<fs::path> folders;
        fs::directory_iterator it(root, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code fec;
            if (fs::is_directory(it->path(), fec)) folders.push_back(it->path());
        }
        // A listing that breaks off still loads the folders found so far; the error is kept for
        // the end, where it makes the result false.
        const std::error_code listing = ec;
        std::sort(folders.begin(), folders.end(), path_less);
        bool result = true;
        for (const fs::path& folder : folders) {
            const std::string name = folder.filename().string();
            if (name.empty() || begins_with(name, ".") || begins_with(name, "off_") || has_marker(folder)) continue;
            // This inner handler confines a file system exception to the pack that raised it.
            // Other exceptions reach the outer handler and end the scan.
            try {
                std::string error;
                if (!respack_load(folder.string(), &error)) {
                    report += error + "\n";
                    result = false;
                }
            } catch (const fs::filesystem_error& e) {
                report += folder.string() + ": " + e.what() + "\n";
                result = false;
            }
        }
        if (listing) {
            report += root_name + ": " + listing.message() + "\n";
            return false;
        }
        return result;
    } catch (const std::exception& e) {
        report += root_name + ": " + e.what() + "\n";
        return false;
    }
}

// Reads the disk and not the registry, so it shows the state the next scan will find. A missing
// folder gives an empty list without an error; an exception clears the rows, so no partial list is
// returned.
std::vector<PackListEntry> respack_list(const char* root_text, std::string* error_out) {
    std::vector<PackListEntry> rows;
    error_out->clear();
    const fs::path root(root_text ? root_text : "");
    try {
        std::error_code ec;
        if (!fs::exists(fs::status(root, ec))) return rows;
        for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || begins_with(name, ".")) continue;
            std::error_code fec;
            if (!fs::is_directory(fs::symlink_status(entry.path(), fec))) continue;  // a link is not listed
            if (!fs::is_regular_file(entry.path() / "pack.lua", fec)) continue;
            PackListEntry row;
            row.folder = name;
            const bool off = begins_with(name, "off_");
            // "off_Foo" is shown as "Foo", while folder keeps "off_Foo", the name
            // respack_set_enabled expects.
            row.display_name = off ? name.substr(4) : name;
            row.enabled = !off && !has_marker(entry.path());
            rows.push_back(std::move(row));
        }
        std::sort(rows.begin(), rows.end(),
                  [](const PackListEntry& a, const PackListEntry& b) { return a.folder < b.folder; });
    } catch (const std::exception& e) {
        rows.clear();
        *error_out = e.what();
    }
    return rows;
}

// Changes only the disk; the registry stays as it is until the next scan. Disabling writes the
// marker, and enabling undoes both the marker and an "off_" name.
bool respack_set_enabled(const char* root_text, const char* folder_text, bool enable, std::string* error_out) {
    std::string& error = *error_out;
    error.clear();
    const std::string folder = folder_text ? folder_text : "";
    // Without separators or a colon the name is a single path element, so it can only mean a
    // direct child of the packs folder.
    if (folder.empty() || begins_with(folder, ".") || folder.find_first_of("/\\:") != std::string::npos) {
        error = "Invalid resource pack directory";
        return false;
    }
    const std::vector<PackListEntry> rows = respack_list(root_text, &error);
    if (!error.empty()) return false;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const PackListEntry& r) { return r.folder == folder; });
    if (row == rows.end()) {
        error = "Resource pack no longer exists";
        return false;
    }
    if (row->enabled == enable) return true;
    // Enabling "off_" would leave no name at all, and "off_.x" would become ".x", which the scan
    // skips.
    if (row->display_name.empty() || begins_with(row->display_name, ".")) {
        error = "Invalid resource pack name";
        return false;
    }
    // root_text cannot be null here: a null root lists no rows, so the search above has already
    // returned.
    const fs::path root(root_text);
    const fs::path old_folder = root / folder;
    const fs::path marker = old_folder / kMarker;
    try {
        if (!enable) {
            std::error_code ec;
            // has_marker follows links and misses one that points nowhere, so an enabled pack can
            // still hold such a link. Opening it for writing would create a file at the link's
            // target.
            if (fs::is_symlink(fs::symlink_status(marker, ec))) {
                error = "Pack selection marker must not be a link";
                return false;
            }
            std::FILE* f = std::fopen(marker.c_str(), "wb");
            bool ok = f && std::fputs(kMarkerText, f) >= 0;
            // Buffered text may reach the disk only on closing, so a full disk can show up here
            // first.
            if (f && std::fclose(f) != 0) ok = false;
            if (!ok) {
                error = "Could not save resource pack selection";
                return false;
            }
            return true;
        }
        if (!begins_with(folder, "off_")) {
            fs::remove(marker);
            return true;
        }
        const fs::path new_folder = root / row->display_name;
        std::error_code ec;
        // Looks at the entry itself, so even a link to nowhere counts as taken. The check matters
        // because a rename can replace an empty folder on some platforms.
        if (fs::exists(fs::symlink_status(new_folder, ec))) {
            error = "A resource pack already uses that name";
            return false;
        }
        // The marker goes first, since one left behind would keep the renamed pack disabled. If
        // the rename then fails, the "off_" name still does. Removing a missing marker is no
        // error.
        fs::remove(marker);
        fs::rename(old_folder, new_folder);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
