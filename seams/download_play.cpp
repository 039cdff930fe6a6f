// Stand-ins for the download-play records (the hosted wireless data) until they
// are built: the records and the record bytes are zeroed host statics.

#include "hal/boot/boot_services.h"
#include "seams/weak.h"

WEAK DownloadPlayRecords& download_play_records() {
    static DownloadPlayRecords records;
    return records;
}
WEAK const u8* download_play_published_bytes() {
    static const u8 bytes[4] = {};
    return bytes;
}
WEAK u32 download_play_name_pointer() { return 0; }
WEAK const u16* download_play_parent_parameters() {
    static const u16 words[3] = {};
    return words;
}
WEAK u8* download_play_session_bytes() {
    static u8 bytes[18] = {};
    return bytes;
}
