// The save-chip bring-up's choice of device row: the game data's device table
// by the chip's id, up to its first 0 type and never past its bound, else the
// hosted default row; the words it leaves and the line that reports them.
#include "tests/support/boot_fixture.h"
#include "tests/support/game_data_fixture.h"

#include <string>
#include <vector>

#include "hal/boot/boot_services.h"
#include "hal/boot/cartridge_main.h"
#include "hal/cartridge/card_library.h"

namespace save_chip {

using ::testing::HasSubstr;

struct DeviceTableCase {
    const char* name;
    std::vector<BackupDeviceRow> table;  // empty: the game data binds none
    int chosen_row;                      // -1: the hosted default row
    u32 page_size;
    const char* line;
};
void PrintTo(const DeviceTableCase& c, std::ostream* os) { *os << c.name; }

const BackupDeviceRow kSmall{0x101, 512, 16, 1, 0};
const BackupDeviceRow kChip{0xD01, 0x2000, 32, 2, 0};

const BackupDeviceRow kEnd{0, 0, 0, 0, 0};
const BackupDeviceRow kOther{0x202, 0x10000, 256, 3, 0};

const char* kDefaultLine =
    "  [rom-a054] R2c func_02042f68: after the call data_020a8760 holds qvo/backup's separately hosted default row "
    "(data_port_backup_device), not a row of data_020867bc -- type 0xd01, size 8192 bytes; data_020a8764 reads 0; "
    "tag \"qv pello\"\n";

std::vector<DeviceTableCase> cases() {
    return {
        {"no_table", {}, -1, 0, kDefaultLine},
        {"chip_in_the_second_row", {kSmall, kChip, kEnd}, 1, 32,
         "  [rom-a054] R2c func_02042f68: after the call data_020a8760 holds row +0x10 of data_020867bc -- type 0xd01, "
         "size 8192 bytes, kind 2; tag \"qv pello\"\n"},
        {"chip_after_the_end_row", {kSmall, kEnd, kChip}, -1, 0, kDefaultLine},
        // No end row and no chip: the walk stops at the table's bound.
        {"unterminated_without_the_chip", {kSmall, kOther}, -1, 0, kDefaultLine},
        {"chip_in_the_last_row_unterminated", {kOther, kChip}, 1, 32,
         "  [rom-a054] R2c func_02042f68: after the call data_020a8760 holds row +0x10 of data_020867bc -- type 0xd01, "
         "size 8192 bytes, kind 2; tag \"qv pello\"\n"},
    };
}

class DeviceTable : public ::testing::TestWithParam<DeviceTableCase> {};

TEST_P(DeviceTable, TheBringUpTakesTheChipsRowOrTheDefault) {
    static DeviceTableCase c;
    c = GetParam();
    Record r;
    ChildRun run = run_boot_child({}, r, [](Record& out) {
        TestGameData data;
        // The game data's table lies below 4 GiB; the row after its bound is a
        // chip's, so a walk past the bound would take it.
        static BackupDeviceRow rows[4];
        for (BackupDeviceRow& row : rows) row = kChip;
        for (std::size_t i = 0; i < c.table.size(); ++i) rows[i] = c.table[i];
        if (!c.table.empty()) data.bind("card.device_table", rows, c.table.size() * sizeof rows[0]);
        r2c_save_chip();
        const BackupDeviceRow* device = data_020a8760();
        out.values[0] = card_library_state_word();
        out.values[1] = card_page_size_answer();
        out.values[2] = device == &data_port_backup_device();
        out.values[3] = device < rows || device >= rows + 4 ? ~0ull : u64(device - rows);
        out.values[4] = std::string(card_save_tag(), 8) == std::string("qv pello", 8);
    });
    EXPECT_CHILD_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u) << "the bring-up ran";
    EXPECT_EQ(r.values[1], c.page_size);
    EXPECT_EQ(r.values[2], c.chosen_row < 0 ? 1u : 0u);
    if (c.chosen_row >= 0) EXPECT_EQ(r.values[3], u64(c.chosen_row));
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_THAT(run.err, HasSubstr(c.line));
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("R2c NOTE")));
}

INSTANTIATE_TEST_SUITE_P(Tables, DeviceTable, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace save_chip
