// The actor watch's lines a program road reads back: "[watch] ..." lines that
// give each live actor id's count and its first actor's place ("  ID xN
// @(x,y,z)").
#pragma once

#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

struct WatchedPlace {
    int x, y, z;
    bool found;
    bool operator<(const WatchedPlace& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
    bool operator==(const WatchedPlace& o) const { return x == o.x && y == o.y && z == o.z; }
};
inline void PrintTo(const WatchedPlace& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << "," << p.z << ")"; }

// The place of the first live actor of `id`, one for each watch line; on a
// line with none, found is false and the place {0, -99999, 0}.
inline std::vector<WatchedPlace> watched_places(const std::string& out, int id) {
    std::vector<WatchedPlace> places;
    const std::regex first("  " + std::to_string(id) + R"( x\d+ @\((-?\d+),(-?\d+),(-?\d+)\))");
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[watch] ", 0) != 0) continue;
        std::smatch m;
        places.push_back(std::regex_search(line, m, first)
                             ? WatchedPlace{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), true}
                             : WatchedPlace{0, -99999, 0, false});
    }
    return places;
}
