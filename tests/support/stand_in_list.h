// The list of stand-ins a run reached, as the program prints it at its end
// with VORNAX_STAND_INS set: "[stand-ins] N reached", then one
// "[stand-ins]   NAME" line for each.
#pragma once

#include <sstream>
#include <string>
#include <vector>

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
