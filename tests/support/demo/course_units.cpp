// The object module's unit (ov062) and the course-1 object set's second unit:
// the profile records of their eight classes (every profile of each but the
// looping platform's first, which the demo course places itself), the state
// cells of their four checks as the modules leave them with the cartridge's
// own word of each cell, the object module's heap-arena cell and
// Crunda's own table word.
#include "tests/support/demo_set.h"

namespace {

constexpr u32 kWhole = 0x1000;

// An actor record: factory (the registry writes it), class id, render
// priority, actor flags, then the clip box (height offset, radius, far and
// near distances).
DemoBytes actor_record(u16 id, u16 priority, u32 height, u32 radius, u32 far) {
    return DemoBytes().u32v(0).u16v(id).u16v(priority).u32v(0).u32v(height).u32v(radius).u32v(far).u32v(0);
}

// Cells that hold their cartridge words with adjustment 0, and the words.
void cells(DemoSet& set, const char* cells_key, const char* words_key, u32 first, u32 count, u32 step) {
    DemoBytes pairs, words;
    for (u32 i = 0; i < count; ++i) {
        pairs.u32v(first + step * i).u32v(0);
        words.u32v(first + step * i);
    }
    set.table(cells_key, pairs);
    if (words_key) set.table(words_key, words);
}

}  // namespace

void demo_tables_course_units(DemoSet& set) {
    struct Row {
        const char* name;
        u16 id;
        u16 priority;
        u32 height, radius, far;
    };
    const Row rows[] = {
        {"g_profile_HEFTROG", 190, 0x60, 40, 120, 0x1000},
        {"g_profile_PILFRO", 239, 0x60, 40, 100, 0x2000},
        {"g_profile_TARRAK", 203, 0x60, 30, 80, 0x1000},
        {"g_profile_TARRAK_SMALL", 204, 0x60, 20, 60, 0x1000},
        {"g_profile_FIRE_FANG_BLOOM", 253, 0x60, 50, 120, 0x1000},
        {"g_profile_FIRE_FANG_BLOOM_BIG", 251, 0x60, 80, 160, 0x1000},
        {"g_profile_FIRE_FANG_BLOOM_SMALL", 252, 0x60, 30, 80, 0x1000},
        {"g_profile_FANG_BLOOM", 250, 0x60, 50, 150, 0x1000},
        {"g_profile_ROTATING_UP_DOWN_PLATFORM_SCV", 30, 0x40, 0, 300, 0x1000},
        {"g_profile_SLIDING_PLATFORM_FRT", 55, 0x40, 0, 250, 0x1000},
        {"g_profile_SLIDING_PLATFORM_VD1", 138, 0x40, 0, 250, 0x1000},
        {"g_profile_SLIDING_PLATFORM_VD3_WIDE", 154, 0x40, 0, 250, 0x1000},
        {"g_profile_SLIDING_PLATFORM_VD3_LONG", 155, 0x40, 0, 250, 0x1000},
        {"g_profile_SLIDING_PLATFORM_VD2_SQUARE", 147, 0x40, 0, 250, 0x1000},
        {"g_profile_SLIDING_PLATFORM_VD2_RECTANGLE", 146, 0x40, 0, 250, 0x1000},
        {"g_profile_SLIDING_PLATFORM_ARC", 124, 0x40, 0, 250, 0x1000},
        {"g_profile_CRUNDA", 161, 0x40, 0, 400, 0x1000},
    };
    for (const Row& r : rows)
        set.common(r.name, actor_record(r.id, r.priority, r.height * kWhole, r.radius * kWhole, r.far * kWhole));

    cells(set, "heftrog.state_sources", "heftrog.state_source_words", 0x0211A040, 20, 0x44);
    cells(set, "pilfro.state_template", "pilfro.state_template_words", 0x0211B800, 10, 0x3C);
    // The fang bloom's rows, once where its static data places them and once
    // in its state table, both from the same words.
    cells(set, "fang_bloom.state_statics", "fang_bloom.state_words", 0x02128A00, 9, 0x50);
    cells(set, "fang_bloom.states", nullptr, 0x02128A00, 9, 0x50);
    cells(set, "knock_down_plank.states", "knock_down_plank.state_words", 0x0212E100, 14, 0x28);
    // The heap-arena cell holds the module's own arena routine until seated.
    set.table("ov062.arena_cell", DemoBytes().u32v(0x0211D9C4));
    set.table("crunda.table_word", DemoBytes().u32v(0x02131F40));
}
