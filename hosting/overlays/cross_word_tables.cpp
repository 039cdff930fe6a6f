// The build's contested cross words as the binding walks them, made once from
// the words its tables give (none without them). A test program may give a
// cross_word_tables of its own: nothing else lives in this unit, so the linker
// then leaves it out.
#include <vector>

#include "hosting/overlays/cross_word_rows.h"
#include "hosting/overlays/cross_words.h"
#include "hosting/p32.h"

CrossWordTables cross_word_tables() {
    static std::vector<CrossWord> words;
    static std::vector<CrossCandidate> candidates;
    static const bool built = [] {
        const CrossWordBuildSet set = cross_word_build_rows();
        for (u32 i = 0; i < set.word_count; ++i) {
            const CrossWordBuildRow& w = set.words[i];
            words.push_back({w.where, w.rom_value, w.owner, w.first_copy, w.copy_count});
        }
        for (u32 i = 0; i < set.copy_count; ++i) {
            const CrossCopyBuildRow& c = set.copies[i];
            candidates.push_back({c.overlay, p32_narrow(c.copy), c.second ? p32_narrow(c.second) : 0u});
        }
        return true;
    }();
    (void)built;
    if (words.empty()) return {};
    return {words.data(), static_cast<u32>(words.size()), candidates.data(), static_cast<u32>(candidates.size())};
}
