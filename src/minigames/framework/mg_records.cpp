// The record lists in the save data's shared record and their ranking.
#include "src/minigames/framework/mg_records.h"

#include <cstdio>

#include "qvo/backup/backup_services.h"
#include "src/framework/scene_services.h"

// The minigame menu's save-pending byte, the second of its two state bytes:
// the menu writes the save data's minigame block when it finds it set.
u8& mg_records_changed() { return minigame_menu_state()[1]; }

int mg_record_rank(const u32* records, u32 value, u32 score_type) {
    if (score_type == kMgScoreTime) {
        if (static_cast<s32>(value) <= 0) return -1;
        for (int i = 0; i < kMgRecordEntries; ++i)
            if (value < records[i]) return i;
        return -1;
    }
    for (int i = 0; i < kMgRecordEntries; ++i)
        if (records[i] < value) return i;
    return -1;
}

bool mg_record_insert(u32* records, int rank, u32 value) {
    if (rank < 0 || rank >= kMgRecordEntries) return false;
    bool changed = records[rank] != value;
    for (int i = kMgRecordEntries - 1; i > rank; --i) {
        changed |= records[i] != records[i - 1];
        records[i] = records[i - 1];
    }
    records[rank] = value;
    return changed;
}

u32* mg_record_list(u32 index, int scene_id) {
    if (index < static_cast<u32>(kMgRecordIndices))
        return reinterpret_cast<u32*>(data_0209caf4()) + index * kMgRecordEntries;
    // The cartridge would address past the table here; such a minigame keeps
    // no list. Said once for each scene and index.
    static int told_scene = -2;
    static u32 told_index = 0;
    if (told_scene != scene_id || told_index != index) {
        told_scene = scene_id;
        told_index = index;
        std::fprintf(stderr,
                     "[scene] minigame %d: record index %u lies outside 0..35, so it keeps no record list\n",
                     scene_id, index);
    }
    return nullptr;
}
