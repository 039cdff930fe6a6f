// The hosted scenes' profile records, as this build's tables give them: a row
// names its record (the title's is g_profile_QVNT, the debug level select's
// g_profile_TITLE), else a row named "SCENE_<NAME>" has it in the object named
// "g_profile_<NAME>"; a symbol of a code module's data or of the main
// program's (part romdata). A build whose tables hold no such object does not host the
// row's class. A unit of its own, so that a program with records of its own
// does not take these in.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hosting/actors/actor_registry.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/romdata_build.h"

namespace {

// A scene's record ends after its two 16-bit words (the id first).
constexpr u64 kSceneRecordBytes = offsetof(SpawnInfo, actorFlags);

struct GameDataObject {
    u8* home = nullptr;
    u64 size = 0;
};

GameDataObject game_data_object(const char* name) {
    const ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        for (u32 r = 0; r < set.modules[i].row_count; ++r)
            if (std::strcmp(set.modules[i].rows[r].name, name) == 0)
                return {set.modules[i].rows[r].home, set.modules[i].rows[r].size};
    const RomdataBuild& build = romdata_build();
    for (u32 i = 0; i < build.host_sym_count; ++i)
        if (std::strcmp(build.host_syms[i].name, name) == 0) return {build.host_syms[i].home, build.host_syms[i].size};
    return {};
}

}  // namespace

SpawnInfo* hosted_scene_profile(u16 id) {
    for (const HostedScene* row = hosted_scenes(); row->name; ++row) {
        if (row->id != id) continue;
        const std::string name = hosted_scene_profile_name(*row);
        if (name.empty()) return nullptr;
        const GameDataObject record = game_data_object(name.c_str());
        if (!record.home) return nullptr;
        if (record.size < kSceneRecordBytes) {
            std::fprintf(stderr, "[scene] %s: the game data's %s is %llu bytes, under a profile record's %llu; not hosted\n",
                         row->name, name.c_str(), static_cast<unsigned long long>(record.size),
                         static_cast<unsigned long long>(kSceneRecordBytes));
            return nullptr;
        }
        return reinterpret_cast<SpawnInfo*>(record.home);
    }
    return nullptr;
}
