// Stand-in for the firmware user settings until they are read from the
// firmware: everything is empty but the language, taken from the system area.

#include "hal/boot/boot_services.h"
#include "seams/weak.h"

WEAK void firmware_user_settings_read(FirmwareUserSettings* out) {
    *out = FirmwareUserSettings{};
    out->language = *reinterpret_cast<volatile const u16*>(std::uintptr_t{0x027FFCE4}) & 7;
}
