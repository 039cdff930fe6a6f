// The rungs of the game's init: each runs a piece of the cartridge's
// initialisation only when the hosted data has the layout that piece needs, and
// says what it did or why it refused. A refused rung leaves its part undone and
// the boot goes on.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/boot/boot_os.h"
#include "hal/boot/boot_services.h"
#include "hal/cartridge/card.h"
#include "hal/cartridge/orvelfs.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hal/boot/cartridge_main.h"
#include "qvo/backup/backup.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/card_backup.h"

namespace {

constexpr u32 kSaveBlockBytes = 0x32C;
constexpr u32 kSaveChipDeviceId = 3329;
constexpr const char* kSaveTag = "qv pello";
constexpr u32 kBootTypeWord = 0x027FFC40;
constexpr u32 kFirmwareLanguageWord = 0x027FFCE4;
// Compared with a byte distance from the start of data_020867bc, not with a row number, so a
// pointer 160 bytes or more into the table is not reported as one of its rows.
constexpr u32 kDeviceTableRowLimit = 160;
constexpr u32 kSessionBytes = 18;
constexpr u32 kConsoleBytesAddress = 0x027FFCF4;

// The record bring-up's 28-byte parameter block of a firmware language type:
// row 1 to 4 of the game data's table for types 2 to 5, row 0 the default for
// every other type; zeros when the game data binds no table.
const u8* parameter_block(u32 language_type) {
    static constexpr u8 kNone[28] = {};
    const DataTable<const u8[28]> blocks = data_table<const u8[28]>("download_play.parameter_blocks");
    const u32 row = language_type >= 2 && language_type <= 5 ? language_type - 1 : 0;
    // A table that is too short counts as a missing one: type 5 asks for row 4, and with only four
    // rows bound the zeros are returned instead of a read past the end.
    return row < blocks.count ? blocks[row] : kNone;
}

// The save block's fields by their cartridge symbols, and where the hosted
// block keeps each.
struct SaveBlockFieldHome {
    const char* name;
    u32 console_address;
    // Called when the offsets are measured, so the check sees where the field lies in the running
    // program.
    u8* (*home)();
};
u8* save_block_start() { return reinterpret_cast<u8*>(data_0209caa0()); }
constexpr u32 kSaveBlockAddress = 0x0209CAA0;
constexpr SaveBlockFieldHome kSaveBlockHomes[5] = {
    {"data_0209caa0", 0x0209CAA0, save_block_start}, {"data_0209cab4", 0x0209CAB4, data_0209cab4},
    {"data_0209cad2", 0x0209CAD2, data_0209cad2},     {"data_0209cae4", 0x0209CAE4, data_0209cae4},
    {"data_0209caf4", 0x0209CAF4, data_0209caf4},
};
// save_block_fields fills this and returns a pointer to it, so a later call rewrites the array
// that earlier callers still hold.
SaveBlockField g_measured[5] = {};

// The download-play record's once-guard (data_0209e64c): the game's, so it
// lives in the image.
VX_IMAGE_BAND_OBJECT(u32, vx_download_play_guard, 16);

// Uses the console address unchanged as a host address, so the console's memory must be mapped at
// those same addresses.
u16 halfword(u32 address) { return *reinterpret_cast<volatile const u16*>(std::uintptr_t{address}); }

void print_tag() {
    // The ninth byte stays zero and ends the string, because a tag of eight characters such as "qv
    // pello" fills the card's tag without a terminator.
    char tag[9] = {};
    std::memcpy(tag, card_save_tag(), 8);
    std::fprintf(stderr, "\"%s\"\n", tag);
}

// Step 6: where the device pointer points after the bring-up.
void device_pointer_report(u32 before) {
    const u32 after = data_020a8760().raw;
    const u32 table = p32_narrow(data_020867bc());
    const u32 fallback = p32_narrow(&data_port_backup_device());
    // The distances below are unsigned, so the test for after >= table has to come first: a
    // pointer below the table would otherwise wrap to a huge offset.
    if (after == 0) {
        std::fprintf(stderr, "  [rom-a054] R2c func_02042f68: after the call data_020a8760 holds NO DEVICE ROW (null)\n");
    } else if (after >= table && after - table < kDeviceTableRowLimit && after - table < device_table_bytes()) {
        const BackupDeviceRow* row = data_020a8760();
        std::fprintf(stderr,
                     "  [rom-a054] R2c func_02042f68: after the call data_020a8760 holds row +0x%x of data_020867bc -- type 0x%x, size %d bytes, kind %d; tag ",
                     after - table, row->type, static_cast<int>(row->size), static_cast<int>(row->kind));
        print_tag();
    } else if (after == fallback) {
        const BackupDeviceRow* row = data_020a8760();
        std::fprintf(stderr,
                     "  [rom-a054] R2c func_02042f68: after the call data_020a8760 holds qvo/backup's separately hosted default row (data_port_backup_device), not a row of data_020867bc -- type 0x%x, size %d bytes; data_020a8764 reads %d; tag ",
                     row->type, static_cast<int>(row->size), static_cast<int>(data_020a8764()));
        print_tag();
    } else {
        std::fprintf(stderr,
                     "  [rom-a054] R2c func_02042f68: after the call data_020a8760 holds %08x, which is neither inside data_020867bc nor the hosted default row\n",
                     after);
    }
    if (after == before)
        std::fprintf(stderr, "  [rom-a054] R2c NOTE: the device pointer in data_020a8760 did not move across the call\n");
}

bool all_zero(const u8* bytes, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        if (bytes[i]) return false;
    return true;
}

}  // namespace

// Measures each field's distance from the block's start twice, once between the hosted objects and
// once between the cartridge addresses. For data_0209cab4 the cartridge distance is 0x0209CAB4 -
// 0x0209CAA0 = 0x14, and the hosted one must equal it for save_block_fields_intact to pass.
const SaveBlockField* save_block_fields(int* count) {
    const auto* block = save_block_start();
    for (int i = 0; i < 5; ++i) {
        const SaveBlockFieldHome& f = kSaveBlockHomes[i];
        // Signed here and narrowed to u32 below: a field hosted before the block becomes a very
        // large offset and so cannot match the cartridge's small one.
        const std::intptr_t at = f.home() - block;
        g_measured[i] = {f.name, static_cast<u32>(at), f.console_address - kSaveBlockAddress};
    }
    *count = 5;
    return g_measured;
}

// Clears one unbroken run from the block's start, so it reaches the separately named fields only
// when they lie inside that run. r2a_save_block checks this before calling.
void func_02013e64() { std::memset(data_0209caa0(), 0, kSaveBlockBytes); }

bool save_block_fields_intact(const SaveBlockField* fields, int count) {
    bool intact = true;
    for (int i = 0; i < count; ++i) {
        // The loop goes on after a mismatch so that every displaced field is printed in one boot.
        // An empty list counts as intact.
        if (fields[i].host_offset == fields[i].rom_offset) continue;
        intact = false;
        std::fprintf(stderr, "  [r2a] SAVE BLOCK RUN BROKEN: %s at +0x%x, ROM says +0x%x\n", fields[i].name,
                     fields[i].host_offset, fields[i].rom_offset);
    }
    return intact;
}

bool r2a_save_block() {
    int count = 0;
    const SaveBlockField* fields = save_block_fields(&count);
    // With the fields out of place, the clear would miss some of them and could zero whatever else
    // lies within 0x32C bytes of the block's start.
    if (!save_block_fields_intact(fields, count)) {
        std::fprintf(stderr,
                     "  [rom-a054] R2a REFUSED: the save block is not the ROM's 0x32c run, so its memset is not run\n");
        return false;
    }
    func_02013e64();
    std::fprintf(stderr, "  [rom-a054] R2a func_02013e64: the ROM cleared its own 0x32c save block at 0x0209caa0\n");
    return true;
}

// The run lengths and the pointer words with their cartridge values come from the
// cartridge's relocation list, which no data set carries: nothing can be checked.
const DownloadPlayTables* download_play_tables() { return nullptr; }

bool r2b_download_play() {
    constexpr const char* kRefused =
        "  [rom-a054] R2b REFUSED: the comms runs or the download-play records are not what the ROM's own lengths need, so func_0201fec8 is not called\n";
    const DownloadPlayTables* tables = download_play_tables();
    // Refusing here leaves the guard word, the session bytes and the role as they were, since
    // func_0201fec8 has not been entered.
    if (!tables) {
        std::fprintf(stderr,
                     "  [r2b] this build carries no download-play tables, so the comms runs and the record words cannot be checked\n");
        std::fputs(kRefused, stderr);
        return false;
    }
    bool broken = false;
    for (int i = 0; i < tables->run_count; ++i) {
        const DownloadPlayRun& run = tables->runs[i];
        if (run.host_length == run.rom_length) continue;
        broken = true;
        std::fprintf(stderr, "  [r2b] COMMS RUN BROKEN: %s is +0x%x, the ROM says +0x%x\n", run.name, run.host_length,
                     run.rom_length);
    }
    int rebound = 0, already = 0, refused = 0;
    for (int i = 0; i < tables->word_count; ++i) {
        const DownloadPlayWord& w = tables->words[i];
        // Each word may hold one of two accepted values: the host object, left as it is, or the
        // cartridge's address, replaced by the host object. Anything else is counted as refused
        // and kept, and a repeated pass finds its earlier work already bound.
        if (*w.word == w.host_object) {
            ++already;
        } else if (*w.word == w.rom_value) {
            *w.word = w.host_object;
            ++rebound;
        } else {
            ++refused;
            std::fprintf(stderr, "  [r2b] MBINFO WORD NOT THE ROM'S: %s+0x%02x reads %08x, config/arm9/relocs.txt says %08x (-> %s)\n",
                         w.record, w.offset, *w.word, w.rom_value, w.target);
        }
    }
    std::fprintf(stderr,
                 "  [r2b] download-play records: %d of %d pointer words bound to host objects (%d already bound, %d refused)\n",
                 rebound, tables->word_count, already, refused);
    // Words bound in the loop above stay bound after a refusal; only the call to func_0201fec8 is
    // withheld.
    if (broken || refused) {
        std::fputs(kRefused, stderr);
        return false;
    }
    // Both samples have to be taken before func_0201fec8, whose bring-up zeroes the session bytes
    // and the role byte.
    const bool zero_before = all_zero(download_play_session_bytes(), kSessionBytes);
    const u8 role_before = session_role_byte();
    func_0201fec8();
    // Only a role that the call itself cleared is requested again. When the guard made
    // func_0201fec8 return at once, the role is still set and nothing is done.
    if (role_before && !session_role_byte()) {
        comms_seat_request(role_before);
        std::fprintf(stderr,
                     "  [rom-a054] R2b re-seating the session request: src/func_0203db64:70 cleared data_020a0f04 as it does on the cartridge, and this port's menu stand-in had already run (role %u). Re-applying it in the QV's own order.\n",
                     unsigned(role_before));
    }
    const u8* published = download_play_published_bytes();
    std::fprintf(stderr,
                 "  [rom-a054] R2b func_0201fec8: the ROM published its own download-play record -- firmware language %u (0x027ffce4 bits 0..2, what src/func_02059eb0 reads), guard data_0209e64c now %u; data_020a0fec[0..4] %02x%02x%02x%02x, name pointer %08x\n",
                 unsigned(halfword(kFirmwareLanguageWord) & 7), download_play_guard_word(), published[0], published[1], published[2],
                 published[3], download_play_name_pointer());
    const u16* parent = download_play_parent_parameters();
    std::fprintf(stderr,
                 "  [rom-a054] R2b parent parameters into data_020a1064: +0x30 %04x, +0x32 %04x (parent max send), +0x34 %04x (child max send) -- hal/wm_arm7:98-106 predicts 0x200 and 0x20\n",
                 parent[0], parent[1], parent[2]);
    std::fprintf(stderr,
                 "  [rom-a054] R2b NOTE: data_020a0fa6's eighteen bytes read %s before the call, so the memset this port delivers to port_r2b_fa0_tail instead is %s\n",
                 zero_before ? "all zero" : "NON-ZERO", zero_before ? "zeros over zeros" : "a write the QV object does not get");
    return true;
}

bool download_play_bringup_done() { return vx_download_play_guard != 0; }

u32 download_play_guard_word() { return vx_download_play_guard; }

// Brings up the wireless record at most once per guard word. The work lies between func_0201a9ec
// and func_0201a96c, the second of which takes the value the first returned, so a new early return
// between them would break the pair.
void func_0201fec8() {
    if (vx_download_play_guard) return;
    // Set before the work starts, so a nested call made during the bring-up returns at the test
    // above.
    vx_download_play_guard = 1;
    void* record = game_wireless_record();
    const u32 previous = func_0201a9ec(record);
    OwnerSettings settings{};
    ReadFirmwareUserSettings(&settings);
    const u32 language = settings.language & 7;
    // A zero boot type word means a normal boot, and only then are the player records filled. The
    // masked language runs from 0 to 7, and parameter_block gives 0, 1, 6 and 7 the default row.
    download_play_record_bringup(parameter_block(language), settings, halfword(kBootTypeWord) == 0);
    wireless_ready_byte() = 1;
    Tick::Stamp(wireless_record_start_tick());
    func_0201a96c(record, previous);
}

// The parameters, the session bytes and the role are reset on every boot type, while the player
// records are written only on a normal one and otherwise keep what they held.
void download_play_record_bringup(const u8 block[28], const OwnerSettings& settings, bool normal_boot) {
    DownloadPlayRecords& records = download_play_records();
    // The count comes from the destination, so the parameters field must not grow beyond the 28
    // bytes that the block supplies.
    std::memcpy(records.parameters, block, sizeof records.parameters);
    std::memset(download_play_session_bytes(), 0, kSessionBytes);
    session_role_byte() = 0;
    if (!normal_boot) return;
    // Counted in UTF-16 units and capped at 10: a stored length of 12 becomes 10, which copies 20
    // bytes. Units past the length are not cleared.
    const u16 length = static_cast<u16>(settings.name_length < 10 ? settings.name_length : 10);
    // Each player record starts with the same values, those of this console's owner.
    for (DownloadPlayPlayerRecord& player : records.players) {
        player.nickname_length = length;
        std::memcpy(player.nickname, settings.name, length * sizeof(char16_t));
        player.colour = static_cast<u8>(settings.colour & 0xF);
        player.language = static_cast<u8>(settings.language & 7);
        std::memcpy(player.console_bytes, reinterpret_cast<const void*>(std::uintptr_t{kConsoleBytesAddress}), 6);
    }
}

// Chooses the backup device row for the save chip and publishes it with the save tag. Game mode 2
// or a nonzero library state makes it return with nothing changed; otherwise it sets the state to
// 1, so later calls do nothing.
void func_02060890(u32 device_id, const char* save_tag) {
    if (GetGameMode() == 2) return;
    u32& state = card_library_state_word();
    if (state != 0) return;
    card_rom_init();
    state = 1;
    const s32 lock_id = card_lock_id_alloc();
    // The card is held for backup access while the device pointer and the transfer fields change,
    // then unlocked and the lock id freed, in that order.
    card_access_lock(lock_id, kCardAccessBackup);
    // The table ends at its first 0 type, or at its bound.
    const BackupDeviceRow* row = nullptr;
    const BackupDeviceRow* table = data_020867bc();
    // Whole rows only; the division drops a partial row at the end, so the search cannot read
    // beyond the table's bytes.
    const u32 rows = device_table_bytes() / u32(sizeof(BackupDeviceRow));
    for (u32 i = 0; table && i < rows && table[i].type; ++i)
        if (table[i].type == device_id) {
            row = &table[i];
            break;
        }
    // An unknown device id or a missing table falls back to the hosted default row, so the lines
    // below can read through row without a null test.
    if (!row) row = &data_port_backup_device();
    data_020a8760() = const_cast<BackupDeviceRow*>(row);
    CardState* card = card_state();
    card->source = 0;
    card->destination = 0;
    card->length = 0;
    card_page_size_answer() = row->page_size;
    if (CardCommandRecord* command = card->command) command->backup_type = row->type;
    // Issued only after the page size and the backup type are in place, since both describe the
    // device that was just chosen.
    backup_card_command(card, 2);
    card_access_unlock(lock_id, kCardAccessBackup);
    card_lock_id_free(lock_id);
    char* tag = card_save_tag();
    // Zeroing first pads a short tag: a three-letter tag leaves five zero bytes. Characters after
    // the eighth are dropped.
    std::memset(tag, 0, 8);
    std::memcpy(tag, save_tag, std::strlen(save_tag) < 8 ? std::strlen(save_tag) : 8);
}

void r2c_save_chip() {
    // Both values are read ahead of func_02060890, which changes them, so that the report can show
    // the move from old to new.
    const u32 state_before = card_library_state_word();
    const u32 pointer_before = data_020a8760().raw;
    func_02060890(kSaveChipDeviceId, kSaveTag);
    // The state is still 0 when game mode 2 made func_02060890 return early, and the card driver
    // is then set up here. card_rom_init has its own once-flag, so this cannot reset it a second
    // time.
    if (card_library_state_word() == 0) card_rom_init();
    const bool hosted_reader = card_rom_page.reader.get() == &card_page_reader;
    std::fprintf(stderr,
                 "  [rom-a054] R2c arm 1 (func_02060890): the ROM's own card bring-up %s -- state %d -> %d, lock owner %d, page reader %s\n",
                 state_before == 0 ? "ran" : "was skipped by its guard", static_cast<int>(state_before),
                 static_cast<int>(card_library_state_word()), static_cast<int>(card_state()->lock_owner),
                 hosted_reader ? "func_02060a64" : "NOT func_02060a64");
    orvelfs_probe();
    device_pointer_report(pointer_before);
}
