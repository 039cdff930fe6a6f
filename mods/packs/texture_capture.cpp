// Texture capture to a pack: the pictures the 3D engine captured under their HD
// texture keys become a new numbered pack with a README and a generated
// pack.lua that declares one replacement per picture.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "mods/packs/respack.h"
#include "platform/path_order.h"

namespace fs = std::filesystem;

namespace {

// Checks the whole capture folder before creating anything, then claims the first unused numbered
// folder, copies the pictures into its assets and writes the README and the manifest. The manifest
// gets its final name in the last step, so a folder holding pack.lua has all its copies and its
// README. A refusal or a filesystem exception ends in false with a message in the error string.
// The pack string is filled only on success.
constexpr std::size_t kMaxPictures = 4096;
constexpr std::uintmax_t kMaxPictureBytes = 67108864;
constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

constexpr const char* kReadme =
    "Edit or upscale assets/*.png without changing their filenames.\n"
    "Restart the game to load this resource pack. Rename the folder to off_... to disable it.\n"
    "Captured original textures are local working files; publish only your own replacement art.\n";

bool key_name(const fs::path& p) {
    const std::string stem = p.stem().string();
    if (stem.size() != 16) return false;
    // strchr also finds the zero that ends its own string, so a zero character in the name has to
    // be refused separately.
    for (char c : stem)
        if (c == '\0' || !std::strchr("0123456789abcdefABCDEF", c)) return false;
    return true;
}

bool looks_like_png(const fs::path& p) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(p, ec);
    if (ec || size > kMaxPictureBytes) return false;
    std::ifstream in(p, std::ios::binary);
    unsigned char head[24] = {};
    // 24 bytes cover the signature (8), the first chunk's length (4) and type (4), and the
    // picture's width and height (8). A shorter file is refused.
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != static_cast<std::streamsize>(sizeof head)) return false;
    return std::memcmp(head, kPngSignature, 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0;
}

bool write_file(const fs::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace

bool texture_capture_to_pack(const char* capture_text, const char* packs_text, std::string* pack_out,
                             std::string* error_out) {
    std::string& error = *error_out;
    pack_out->clear();
    error.clear();
    try {
        const fs::path capture(capture_text ? capture_text : "");
        std::error_code ec;
        if (!fs::is_directory(capture, ec)) {
            error = "Start capture and play a level first.";
            return false;
        }
        std::vector<fs::path> pictures;
        for (const fs::directory_entry& entry : fs::directory_iterator(capture)) {
            const fs::path& p = entry.path();
            // The status is that of the entry itself, so a symbolic link is skipped even when it
            // points to a PNG.
            const fs::file_status own = fs::symlink_status(p, ec);
            if (ec || !fs::is_regular_file(own) || p.extension() != ".png" || !key_name(p)) continue;
            // Files with other names are passed over, but a bad picture under a key name stops the
            // whole run.
            if (!looks_like_png(p)) {
                error = "A captured PNG is invalid: " + p.filename().string();
                return false;
            }
            // Tested before the push: picture 4096 is still taken, and one more ends in the error.
            if (pictures.size() == kMaxPictures) {
                error = "Capture exceeds 4096 textures.";
                return false;
            }
            pictures.push_back(p);
        }
        if (pictures.empty()) {
            error = "No captured textures yet. Resume and visit a level.";
            return false;
        }
        // Directory iteration has no fixed order; sorting keeps the order of the manifest lines
        // independent of it.
        std::sort(pictures.begin(), pictures.end(), path_less);

        const fs::path packs(packs_text ? packs_text : "");
        fs::create_directories(packs);
        fs::path pack;
        for (int n = 1; n <= 999 && pack.empty(); ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "my-texture-pack-%03d", n);
            const fs::path candidate = packs / name;
            // Looking at the link itself makes a dangling link count as a taken name.
            if (fs::exists(fs::symlink_status(candidate, ec))) continue;
            if (fs::create_directory(candidate)) pack = candidate;  // false: taken meanwhile
        }
        if (pack.empty()) {
            error = "No unused texture pack name.";
            return false;
        }
        fs::create_directory(pack / "assets");
        std::string manifest = "-- name: My Texture Pack\n-- Generated from local texture capture.\n";
        for (const fs::path& p : pictures) {
            fs::copy_file(p, pack / "assets" / p.filename());
            // The stem is known to be 16 hex digits and the extension ".png", so neither Lua
            // string needs escaping.
            manifest += "vornax.texture { target = '" + p.stem().string() + "', source = 'assets/" +
                        p.filename().string() + "' }\n";
        }
        if (!write_file(pack / "README.txt", kReadme)) {
            error = "Cannot write pack instructions.";
            return false;
        }
        if (!write_file(pack / "pack.lua.tmp", manifest)) {
            error = "Cannot write texture manifest.";
            return false;
        }
        // Renaming after the complete write means pack.lua never exists half written.
        fs::rename(pack / "pack.lua.tmp", pack / "pack.lua");
        *pack_out = pack.string();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
