// The card library's save-device words and its device table.
#include "hal/cartridge/card_library.h"

#include <cstring>

#include "hal/cartridge/card.h"
#include "hal/threads/os_thread.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "platform/fatal.h"

namespace {

// The library's words: the world's, so they live in the image.
struct CardLibraryWords {
    u32 state;
    P32<BackupDeviceRow> device;
    u32 word_after_device;
    u32 page_size_answer;
    char save_tag[8];
};
VX_IMAGE_BAND_OBJECT(CardLibraryWords, vx_card_library_words, 32);

}  // namespace

const BackupDeviceRow* data_020867bc() {
    const DataTable<const BackupDeviceRow> table = data_table<const BackupDeviceRow>("card.device_table");
    return table.count ? table.rows : nullptr;
}

namespace {

// The card worker's thread record lives in the driver state; once the worker
// is started the scheduler's list runs through it.
bool card_worker_started() {
    const OsThreadRecord* worker = card_worker_thread(card_state());
    for (const P32<OsThreadRecord>& entry : data_020a6134().table) {
        if (entry.get() == worker) return true;
    }
    return false;
}

}  // namespace

u32 device_table_bytes() {
    return data_table<const BackupDeviceRow>("card.device_table").count * u32(sizeof(BackupDeviceRow));
}

u32& card_library_state_word() { return vx_card_library_words.state; }
P32<BackupDeviceRow>& data_020a8760() { return vx_card_library_words.device; }
u32& data_020a8764() { return vx_card_library_words.word_after_device; }
char* card_save_tag() { return vx_card_library_words.save_tag; }
u32& card_page_size_answer() { return vx_card_library_words.page_size_answer; }

void card_library_work_init() {
    // The first contents are given before main, before any card worker runs:
    // wiping a started worker's record would cut the thread list, and the
    // threads after it would never be scheduled again.
    if (card_worker_started())
        fatal("the card library's work block was given its first contents while the card worker thread runs");
    vx_card_library_words = CardLibraryWords{};
    card_state_template_apply();
}
