// A cartridge whose files sit at the file ids the game's code names them by:
// a plain file at its id of the cartridge's numbering (files of no use fill
// the ids before it) and a member of one of the archives the file system
// mounts by id range (from 0x8000 on; a member no case gives is empty),
// mounted afresh as a test world's cartridge, with the archive slots' names
// the game's data gives. An id that no archive's range holds, or a plain id
// that the cartridge's own files take, fails the case. Loading an archive's
// member takes a default heap (the caller's).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "hal/cartridge/fs_catalogue.h"
#include "tests/support/card_mount.h"
#include "tests/support/cart_formats.h"
#include "tests/support/game_data_fixture.h"

namespace files_at_ids {

inline constexpr std::uint32_t kFirstArchiveId = 0x8000;

inline std::string filler_path(unsigned index) {
    char name[32];
    std::snprintf(name, sizeof name, "ids/f%05u.bin", index);
    return name;
}

// The cartridge's files for the files (id -> bytes).
inline std::vector<CartFile> cart_files(const std::map<std::uint32_t, Bytes>& by_id) {
    std::vector<CartFile> files = {{"BUILDTIME", Bytes(40, 'x')}};
    for (const HostArchiveRange& range : host_archive_ranges) {
        bool used = false;
        for (const auto& [id, bytes] : by_id) used = used || (id >= range.first && id < range.end);
        if (!used) continue;
        std::vector<Bytes> members(range.end - range.first);
        std::vector<std::string> names;
        for (std::uint32_t m = 0; m < members.size(); ++m) names.push_back("m" + std::to_string(m) + ".bin");
        for (const auto& [id, bytes] : by_id)
            if (id >= range.first && id < range.end) members[id - range.first] = bytes;
        files.push_back({range.path, build_narc(members, names)});
    }
    for (const auto& [id, bytes] : by_id) {
        if (id < kFirstArchiveId) continue;
        bool held = false;
        for (const HostArchiveRange& range : host_archive_ranges) held = held || (id >= range.first && id < range.end);
        EXPECT_TRUE(held) << "no archive holds file id " << id;
    }
    // The plain files: the fillers' folder comes after every other file, so
    // filler i takes id `first` + i.
    std::uint32_t lowest = kFirstArchiveId, last = 0;
    bool plain = false;
    for (const auto& [id, bytes] : by_id)
        if (id < kFirstArchiveId) lowest = std::min(lowest, id), last = id, plain = true;
    const unsigned first = unsigned(files.size());
    if (plain) {
        EXPECT_GE(lowest, first) << "plain file id " << lowest << " is taken by the cartridge's own files";
        for (std::uint32_t id = first; id <= last; ++id) {
            auto it = by_id.find(id);
            files.push_back({filler_path(id - first), it == by_id.end() ? Bytes(4, 0) : it->second});
        }
    }
    return files;
}

// The archive slots' registered names, as the game's data gives them: the
// file system takes them at its start, and keeps them.
class SlotNames {
public:
    SlotNames() { data_.bind("files.archive_slot_names", kNames); }

private:
    static constexpr char kNames[13][4] = {"a0", "e1", "v1", "v2", "v3", "v4", "c2",
                                           "r1", "ce", "cf", "cg", "ci", "cs"};
    TestGameData data_;
};

// The cartridge of the files, mounted in `root` (for a case of its own).
inline void mount_in(const TempDir& root, const std::map<std::uint32_t, Bytes>& by_id) {
    io_init();
    FixtureCart cart;
    cart.build(cart_files(by_id));
    const SlotNames names;
    mount_fixture_cart(cart, root);
}

// The cartridge of the files as a test world's: it lasts until the process
// ends.
inline FixtureCart* mount(const std::map<std::uint32_t, Bytes>& by_id) {
    const SlotNames names;
    return mount_world_cart(cart_files(by_id));
}

}  // namespace files_at_ids
