// The list of stand-ins a run reached, as the program prints it at its end
// with VORNAX_STAND_INS set: "[stand-ins] N reached", then one
// "[stand-ins]   NAME" line for each.
#pragma once

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"

struct StandInList {
    long count = -1;  // the count line's figure, or -1 without it
    std::vector<std::string> names;
};

inline StandInList stand_in_list(const std::string& err) {
    static const std::string head = "[stand-ins] ", name = "[stand-ins]   ", tail = " reached";
    StandInList list;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name, 0) == 0)
            list.names.push_back(line.substr(name.size()));
        else if (line.rfind(head, 0) == 0 && line.size() > head.size() + tail.size() &&
                 line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            list.count = std::stol(line.substr(head.size()));
    }
    return list;
}

// The stand-ins a road is known to reach: one name a line of a list under
// tests/data (`list`, relative to the source tree), "#" lines left out.
inline std::set<std::string> known_stand_ins(const char* list) {
    std::ifstream in(build_paths::source(list));
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') names.insert(line);
    return names;
}

// The live count of actor `id` on each of a run's spawn-watch lines
// ("[watch] ...  29 x4 @(...)"): -1 on a line that does not name it.
inline std::vector<int> watch_live_counts(const std::string& out, int id) {
    std::vector<int> counts;
    const std::regex count("  " + std::to_string(id) + R"( x(\d+))");
    std::size_t at = 0;
    while ((at = out.find("[watch] ", at)) != std::string::npos) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        std::smatch m;
        counts.push_back(std::regex_search(line, m, count) ? std::stoi(m[1]) : -1);
        at = end == std::string::npos ? out.size() : end;
    }
    return counts;
}
