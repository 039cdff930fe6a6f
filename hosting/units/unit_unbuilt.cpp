/*
 * Keeps two process-wide lists without duplicates, the unbuilt bodies that were reached and the
 * classes listed as unbuilt, and hands out copies of them; it also prints a line once per caller's
 * flag.
 */
#include "hosting/units/unit_unbuilt.h"

#include <algorithm>
#include <cstdio>


// Both lists outlive the run's end: the stand-ins' report reads the first
// from an exit handler.
namespace {
std::vector<std::string>& reached() {
    static std::vector<std::string>& names = *new std::vector<std::string>;
    return names;
}
std::vector<std::string>& listed() {
    static std::vector<std::string>& names = *new std::vector<std::string>;
    return names;
}
}  // namespace

void unbuilt_reached(const char* class_name, const char* what) {
    std::string name = std::string(class_name) + "::" + what;
    std::vector<std::string>& names = reached();
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

std::vector<std::string> unbuilt_slots_reached() {
    // Sorting a copy leaves the shared list in the order its names were first reached.
    std::vector<std::string> names = reached();
    std::sort(names.begin(), names.end());
    return names;
}

void unbuilt_listed(const char* class_name) {
    std::vector<std::string>& names = listed();
    if (std::find(names.begin(), names.end(), class_name) == names.end()) names.emplace_back(class_name);
}

std::vector<std::string> unbuilt_classes_seated() { return listed(); }

void unbuilt_say(const char* line, bool* said) {
    if (*said) return;
    *said = true;
    // fputs adds no newline, so the line must bring its own.
    std::fputs(line, stderr);
}
