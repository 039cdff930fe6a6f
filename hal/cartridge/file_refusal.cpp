/*
 * Ends the program with a readable message when a game file or the extraction's catalogue cannot
 * be used. game_file_refuse has game_file_name turn the id into a path the user can find, while
 * game_catalogue_refuse takes its path from the caller. Both print one line and exit, so neither
 * returns.
 */
#include "hal/cartridge/file_refusal.h"

#include <cstdio>
#include <cstdlib>

#include "hal/cartridge/fs_catalogue.h"
#include "host/startup/startup_error.h"
#include "platform/env.h"

void game_file_name(u32 file_id, char* out, std::size_t size) {
    if (!out || size == 0) return;
    // The catalogue is read where the asset root says: without one there is
    // none, and naming the file must not start a stop of its own.
    const char* path = file_id < FS_CATALOG_IDS && (fs_catalog().loaded || env_get("VORNAX_ASSET_ROOT"))
                           ? catalog_path_for_id(file_id)
                           : nullptr;
    if (path) {
        std::snprintf(out, size, "extracted/qvd/files/%s (file id %#x)", path, file_id);
        return;
    }
    // Reached when the catalogue gives no path; the member number counts from the archive's first
    // id, so first + 5 is member 5.
    const int row = host_archive_row_for_id(file_id);
    if (row >= 0) {
        std::snprintf(out, size, "member %u of extracted/qvd/files/%s (file id %#x)",
                      file_id - host_archive_ranges[row].first, host_archive_ranges[row].path, file_id);
        return;
    }
    std::snprintf(out, size, "with file id %#x", file_id);
}

void game_file_refuse(u32 file_id, const char* problem) {
    // The extra 96 bytes leave room for the words around the path; snprintf cuts off anything
    // longer.
    char name[FS_CATALOG_PATH_MAX + 96];
    game_file_name(file_id, name, sizeof name);
    char line[sizeof name + 320];
    std::snprintf(line, sizeof line,
                  "[cardfs] the game file %s %s; extract the game files again from the cartridge, or remove the mod "
                  "that replaces this file\n",
                  name, problem ? problem : "cannot be used");
    startup_error_line(line);
    std::fflush(stderr);
    std::exit(startup_refusal(2));
}

// Does not go through game_file_name, which would look in the very catalogue that failed.
void game_catalogue_refuse(const char* problem, const char* path) {
    char line[FS_CATALOG_PATH_MAX + 512];
    std::snprintf(line, sizeof line,
                  "[cardfs] fs catalog %s: %s; without the extraction's catalogue no game file can be found: extract "
                  "the game files again from the cartridge (vornax --extract <dump>)\n",
                  problem ? problem : "unusable", path ? path : "?");
    startup_error_line(line);
    std::fflush(stderr);
    std::exit(startup_refusal(2));
}
