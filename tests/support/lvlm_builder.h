// Level-edits files for the tests and the fuzz seeds: sections of the
// cartridge's object entries and stage properties, laid out as the editor
// writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lvlm {

struct Section {
    std::uint8_t scope = 0xFF, type = 0, star = 0, reserved = 0;
    std::vector<std::uint8_t> entries;
    int count = -1;  // the entry count written; -1: the entries' own
    int entry_bytes() const { return type == 5 ? 8 : type == 240 ? 4 : 16; }
};

inline void put16(std::string& s, unsigned v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

// A 16-byte object entry (raw word, position, rotation, parameter).
inline std::vector<std::uint8_t> object16(unsigned raw, int x, int y, int z, int rx = 0, int ry = 0, int rz = 0, unsigned param = 0) {
    std::string s;
    for (int v : {int(raw), x, y, z, rx, ry, rz, int(param)}) put16(s, unsigned(v) & 0xFFFF);
    return {s.begin(), s.end()};
}
// An 8-byte simple entry (raw word, position).
inline std::vector<std::uint8_t> object8(unsigned raw, int x, int y, int z) {
    std::string s;
    for (int v : {int(raw), x, y, z}) put16(s, unsigned(v) & 0xFFFF);
    return {s.begin(), s.end()};
}
// A stage-property entry.
inline std::vector<std::uint8_t> property(unsigned field, unsigned value, unsigned padding = 0) {
    std::string s;
    s.push_back(char(field));
    s.push_back(char(value));
    put16(s, padding);
    return {s.begin(), s.end()};
}
inline std::vector<std::uint8_t> repeat(const std::vector<std::uint8_t>& entry, int times) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

inline Section objects(std::uint8_t scope, std::uint8_t type, std::uint8_t star, std::vector<std::uint8_t> entries) {
    Section s;
    s.scope = scope;
    s.type = type;
    s.star = star;
    s.entries = std::move(entries);
    return s;
}
inline Section skybox(unsigned value) {
    Section s;
    s.type = 240;
    s.entries = property(0, value);
    return s;
}

// The file: magic, version, level, section count, sections.
inline std::string file(unsigned level, const std::vector<Section>& sections, unsigned version = 1, int count = -1) {
    std::string s = "LVLM";
    s.push_back(char(version));
    s.push_back(char(level));
    put16(s, count >= 0 ? unsigned(count) : unsigned(sections.size()));
    for (const Section& c : sections) {
        s.push_back(char(c.scope));
        s.push_back(char(c.type));
        s.push_back(char(c.star));
        s.push_back(char(c.reserved));
        put16(s, c.count >= 0 ? unsigned(c.count) : unsigned(c.entries.size() / unsigned(c.entry_bytes())));
        s.append(c.entries.begin(), c.entries.end());
    }
    return s;
}

}  // namespace lvlm
