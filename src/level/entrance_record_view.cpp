// What the versus extra starts read of an entrance record of the level's
// published entrance table: 16-byte records holding the object id, the
// position (three s16, whole units), the rotation (three u16) and the
// parameter word. A record is read only when it is one of the published
// table's records and lies whole inside the level data that holds it; the
// table's record count is that bound.
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects.h"
#include "src/level/level_objects_services.h"

namespace {

constexpr u32 kEntranceBytes = 16;

s16 rds16(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

}  // namespace

bool entrance_record_view(const void* table, const void* record, EntranceView* out) {
    const PublishedTable& published = level_object_table(1);
    const u8* base = static_cast<const u8*>(table);
    const u8* r = static_cast<const u8*>(record);
    if (!base || !r || base != published.records || r < base) return false;
    const u64 offset = static_cast<u64>(r - base);
    if (offset % kEntranceBytes != 0 || offset / kEntranceBytes >= published.count) return false;
    const GameDataSpan span = level_data_span(r);
    if (!span.begin || r < span.begin || span.end - r < static_cast<std::ptrdiff_t>(kEntranceBytes)) return false;
    out->x = rds16(r + 2);
    out->y = rds16(r + 4);
    out->z = rds16(r + 6);
    for (int i = 0; i < 3; ++i) out->rotation[i] = rd16(r + 8 + 2 * i);
    out->param = rd16(r + 14);
    out->record = static_cast<u32>(offset / kEntranceBytes);
    return true;
}

int GetDebugSpawnParam() { return static_cast<int>(level_object_table(1).count); }
