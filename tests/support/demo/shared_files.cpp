// The files every level shares: the twelve models each level's boot preloads,
// one made-up model each, and the cylinder shadow's model.
#include <string>

#include "tests/support/demo_set.h"
#include "tests/support/synthetic_model.h"

void demo_tables_shared_files(DemoSet& set) {
    DemoBytes records;
    for (int i = 0; i < 12; ++i) {
        const std::string path = "demo/shared/model" + std::to_string(i) + ".bmd";
        set.file(path, synthetic_model::bmd());
        // A file record: the file's id, no reference, no data.
        records.file_id(path).u8v(0).u8v(0).u32v(0);
    }
    set.table("level.shared_models", records);
    // The cylinder shadow's model, which every shadow of a round actor draws.
    const std::string shadow = "demo/shared/shadow_cylinder.bmd";
    set.file(shadow, synthetic_model::bmd());
    set.table("shadow.model_file", DemoBytes().file_id(shadow).u8v(0).u8v(0).u32v(0));
}
