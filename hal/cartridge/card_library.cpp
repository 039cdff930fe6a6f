// The card library's save-device words and its device table.
#include "hal/cartridge/card_library.h"

#include <cstring>

#include "hal/cartridge/card.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"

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

u32 device_table_bytes() {
    return data_table<const BackupDeviceRow>("card.device_table").count * u32(sizeof(BackupDeviceRow));
}

u32& card_library_state_word() { return vx_card_library_words.state; }
P32<BackupDeviceRow>& data_020a8760() { return vx_card_library_words.device; }
u32& data_020a8764() { return vx_card_library_words.word_after_device; }
char* card_save_tag() { return vx_card_library_words.save_tag; }
u32& card_page_size_answer() { return vx_card_library_words.page_size_answer; }

void card_library_work_init() {
    vx_card_library_words = CardLibraryWords{};
    card_state_template_apply();
}
