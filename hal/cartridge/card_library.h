// The card library's save-device words: the device table of the game's data,
// the bring-up state word, the chosen device row, the word after it, the
// page-size answer and the 8-byte save tag. The words are the game's and live
// in the console image; the table is read from the game's data by name.
// Start: card_library_work_init, a static initialiser, gives them their first
// contents; the save-chip bring-up (hal/boot) sets them.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "qvo/backup/backup.h"

// The device table (rows until a 0 type, at most its bound rows) and its size
// in bytes; null and 0 when the game's data has none.
const BackupDeviceRow* data_020867bc();
u32 device_table_bytes();
// The bring-up state word (0 before the bring-up ran), the device pointer, the
// word after it and the 8-byte save tag.
u32& card_library_state_word();
P32<BackupDeviceRow>& data_020a8760();
u32& data_020a8764();
char* card_save_tag();
// The page-size answer of the save chip.
u32& card_page_size_answer();
// The work block's first contents: the device pointer cleared, the driver state
// from its constant template, the other words zero.
void card_library_work_init();
