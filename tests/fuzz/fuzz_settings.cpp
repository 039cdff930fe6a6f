// The settings file: the input is settings.json beside the program. It is
// loaded, then a save of one member is made; a file that the loader read as a
// settings object must still be one, holding the saved value, after the save
// (a file the loader would refuse must never replace one it reads).
#include <cstdint>
#include <string>

#include "host/settings/settings.h"
#include "host/settings/settings_internal.h"
#include "platform/env.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string program = fuzz_scratch() + "/program";
    static const std::string root = fuzz_scratch() + "/root";
    static const bool once = [] {
        fuzz_write(root + "/.keep", "");
        env_set("VORNAX_ASSET_ROOT", root.c_str());
        return true;
    }();
    (void)once;
    const std::string file = program + "/settings.json";
    fuzz_write(file, data, size);
    std::string before;
    const bool was_object = settings_read_text(file, before) == SettingsText::kObject;

    settings_reset_for_test(program.c_str());
    settings_load();
    const int saved = settings_save_camera_mode(1);

    std::string after;
    const SettingsText kind = settings_read_text(file, after);
    if (was_object && kind != SettingsText::kObject) fuzz_finding("a save left a file the loader refuses");
    if (saved) {
        settings_reset_for_test(program.c_str());
        if (settings_camera_mode() != 1) fuzz_finding("the saved camera mode does not read back");
    } else if (after != before) {
        fuzz_finding("a refused save changed the file");
    }
    settings_reset_for_test(nullptr);
    return 0;
}
