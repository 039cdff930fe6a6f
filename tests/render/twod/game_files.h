// The cartridge the 2D side's tests read the game's files from: the en1
// archive, whose members are the file ids from 33792 on (a member no case
// gives is empty), and one plain file, mounted afresh; the program's file
// reads forget what they read before.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/twod/twod_services.h"
#include "tests/support/card_mount.h"
#include "tests/support/cart_formats.h"

namespace twodtest {

inline constexpr u32 kFirstArchiveFile = 0x8400;

// Mounts the members and, when given, the plain file; gives the plain file's id
// (0 without one).
inline u32 mount_game_files(const std::map<u32, Bytes>& members, const Bytes* plain = nullptr) {
    u32 count = 1;
    for (const auto& [id, bytes] : members)
        if (id >= kFirstArchiveFile && id - kFirstArchiveFile + 1 > count) count = id - kFirstArchiveFile + 1;
    std::vector<Bytes> narc(count);
    std::vector<std::string> names;
    for (u32 m = 0; m < count; ++m) names.push_back("map/m" + std::to_string(m) + ".bin");
    for (const auto& [id, bytes] : members)
        if (id >= kFirstArchiveFile) narc[id - kFirstArchiveFile] = bytes;
    std::vector<CartFile> files = {{"BUILDTIME", Bytes(40, 'x')}, {"ARCHIVE/en1.narc", build_narc(narc, names)}};
    if (plain) files.push_back({"minimap/plain.bin", *plain});
    static std::vector<std::unique_ptr<FixtureCart>> carts;  // the world keeps each
    FixtureCart* cart = carts.emplace_back(mount_world_cart(files)).get();
    cartridge_file_bytes_reset_for_tests();
    return plain ? cart->id_of("minimap/plain.bin") : 0;
}

}  // namespace twodtest
