#include "host/startup/startup_error.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "host/settings/env_switch.h"
#include "host/startup/instance.h"
#include "platform/message_box.h"
#include "platform/paths.h"

void startup_error_path(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    std::string folder = program_dir();
    char name[96];
    std::snprintf(name, sizeof name, "startup_error%s.txt", instance_suffix());
    std::string path = folder.empty() ? std::string(name) : join_path(folder, name);
    std::snprintf(buffer, size, "%s", path.c_str());
}

void startup_error_file(const char* text) {
    char path[292];
    startup_error_path(path, sizeof path);
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fputs(text ? text : "", f);
    std::fflush(f);
    fsync(fileno(f));  // the report must survive the exit that follows
    std::fclose(f);
}

void startup_error_box(const char* text) {
    if (switch_present("VORNAX_NO_DIALOG") || switch_present("VORNAX_WINDOW_SELFTEST")) return;
    message_box_error("Vornax could not start", text ? text : "");
}

void startup_error_delete() {
    char path[292];
    startup_error_path(path, sizeof path);
    remove_file(path);
}

void startup_error_report(const char* text) {
    startup_error_file(text);
    startup_error_box(text);
}
