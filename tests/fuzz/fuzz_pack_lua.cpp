// pack.lua: the input is the script of the first of two packs in a packs
// folder (the second declares a texture and a character of its own, so claims
// meet), each with the usual assets and a link that leads out of the pack. The
// scan must end within the script's budget and leave a registry that keeps its
// rules: ids 4..255 and unique, keys unique and equal to their targets, every
// path resolved inside its own pack to a regular file of the right kind, hit
// boxes in (0, 10000], a border in 1..16.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "mods/packs/respack.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

const std::string& packs_folder() {
    static const std::string root = [] {
        const std::string base = fuzz_scratch() + "/pack_lua";
        const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01", 24);
        for (const char* pack : {"/packs/p", "/packs/q"}) {
            const std::string p = base + pack;
            fuzz_write(p + "/assets/a.png", png);
            fuzz_write(p + "/assets/b.png", png);
            fuzz_write(p + "/models/body.bmd", "bmd");
            fuzz_write(p + "/models/cap.bmd", "bmd");
            fuzz_write(p + "/models/nocap.bmd", "bmd");
            fuzz_write(p + "/anims/run.bca", "bca");
        }
        fuzz_write(base + "/outside/x.bmd", "bmd");
        fuzz_write(base + "/outside/x.png", png);
        std::error_code ec;
        fs::create_directory_symlink(base + "/outside", base + "/packs/p/out", ec);
        fuzz_write(base + "/packs/q/pack.lua",
                   "vornax.texture { target = '0123456789ABCDEF', source = 'assets/a.png' }\n"
                   "vornax.character { id = 7, name = 'Q', body = 'models/body.bmd', head_cap = 'models/cap.bmd', "
                   "head_no_cap = 'models/nocap.bmd' }\n");
        return base + "/packs";
    }();
    return root;
}

bool inside(const std::string& path, const std::string& pack_root, const char* extension) {
    if (path.rfind(pack_root + "/", 0) != 0) return false;
    if (fs::path(path).extension() != extension) return false;
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool in_range(float v) { return v > 0 && v <= 10000; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& root = packs_folder();
    fuzz_write(root + "/p/pack.lua", data, size);
    static const std::string canonical_root = fs::canonical(root).string();
    std::string report;
    const bool ok = respack_scan(root.c_str(), &report);
    if (!ok && report.empty()) fuzz_finding("a failed scan with no report");
    if (ok && !report.empty()) fuzz_finding("a report from a scan that passed");
    std::set<int> ids;
    for (const PackCharacter& c : respack_characters()) {
        if (c.id < 4 || c.id > 255 || c.base > 3 || c.name.empty()) fuzz_finding("a character out of range");
        if (!ids.insert(c.id).second) fuzz_finding("a character id registered twice");
        const std::string pack_root = canonical_root + "/" + c.pack;
        for (const std::string* model : {&c.body, &c.head_cap, &c.head_no_cap})
            if (!inside(*model, pack_root, ".bmd")) fuzz_finding("a model path outside its pack or not a .bmd");
        for (const auto& [name, path] : c.animations)
            if (!inside(path, pack_root, ".bca")) fuzz_finding("an animation path outside its pack or not a .bca");
        if (!in_range(c.radius) || !in_range(c.height) || !in_range(c.hurt_radius) || !in_range(c.hurt_height))
            fuzz_finding("a hit box outside (0, 10000]");
    }
    std::set<std::uint64_t> keys;
    for (const PackTexture& t : respack_textures()) {
        if (!keys.insert(t.key).second) fuzz_finding("a texture key registered twice");
        if (t.target.size() != 16 || std::strtoull(t.target.c_str(), nullptr, 16) != t.key)
            fuzz_finding("a texture key that is not its target");
        if (!inside(t.source, canonical_root + "/" + t.pack, ".png")) fuzz_finding("a texture outside its pack");
    }
    PackMenuTheme theme;
    if (respack_menu_theme(&theme)) {
        if (theme.border < 1 || theme.border > 16) fuzz_finding("a border outside 1..16");
        const std::string pack_root = canonical_root + "/" + theme.pack_name;
        for (const std::string* p : {&theme.panel, &theme.button, &theme.selected, &theme.font})
            if (!inside(*p, pack_root, ".png")) fuzz_finding("a theme picture outside its pack");
    }
    // The second pack always loads unless the first claimed what it declares.
    bool q_loaded = false;
    for (const PackTexture& t : respack_textures()) q_loaded |= t.pack == "q";
    if (!q_loaded && report.find("q: ") == std::string::npos) fuzz_finding("the second pack vanished unreported");
    return 0;
}
