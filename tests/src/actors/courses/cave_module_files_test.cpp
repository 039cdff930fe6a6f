// The cave module's static initialisers' file references: the six cave units'
// made once with their releases on the game's destructor chain, the clock
// course's seven made again at every call while each keeps one place on the
// chain.
#include <gtest/gtest.h>

#include <cstdint>

#include "hal/cartridge/load_file.h"
#include "hosting/init/init_services.h"
#include "src/actors/courses/cave_module_files.h"
#include "src/files/shared_file.h"
#include "tests/support/fresh_process.h"

namespace {

// The links of the destructor chain, counted up to a bound (a chain that runs
// into itself shows as the bound).
u32 chain_length() {
    u32 n = 0;
    for (u32 at = game_dtor_chain_head(); at != 0 && n < 10000; ++n)
        at = reinterpret_cast<const GlobalDestructorNode*>(static_cast<std::uintptr_t>(at))->next;
    return n;
}

void spoil(SharedFilePtr* ref) {
    ref->file_id = 0xBEEF;
    ref->ref_count = 7;
}

// The clock units' reference i, built or not.
SharedFilePtr* clock_ref(u32 i) { return &ModuleDataUnit<ClockUnitFiles>::block.refs[i].ref; }

bool made_from(const SharedFilePtr* ref, u16 handle) {
    return ref->file_id == u16(handle_to_file_id(handle)) && ref->ref_count == 0 && ref->data.get() == nullptr;
}

TEST(CaveModuleFiles, TheCaveUnitsReferencesAreMadeFromTheirNumbersEachOnTheChain) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        for (u32 i = 0; i < kCaveModuleFileCount; ++i) spoil(&ModuleDataUnit<CaveModuleFiles>::block.refs[i].ref);
        const u32 before = chain_length();
        ModuleDataUnit<CaveModuleFiles>::set_up();
        for (u16 n : kCaveModuleFiles) c.expect(made_from(cave_module_file(n), n), "file " + std::to_string(n));
        c.eq(chain_length(), before + kCaveModuleFileCount, "one release on the chain per file");
        c.expect(cave_module_file(1461) == nullptr && cave_module_file(1486) == nullptr, "no other number");
    });
}

TEST(CaveModuleFiles, TheClockUnitsAreMadeAgainAtEveryCallButEnteredOnce) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        const u32 before = chain_length();
        for (int call = 0; call < 3; ++call) {
            for (u32 i = 0; i < kClockUnitFileCount; ++i) spoil(clock_ref(i));
            ModuleDataUnit<ClockUnitFiles>::set_up_every_call();
            for (u32 i = 0; i < kClockUnitFileCount; ++i) {
                const u16 n = u16(kClockUnitFirstFile + i);
                c.expect(made_from(clock_ref(i), n), "call " + std::to_string(call) + " file " + std::to_string(n));
            }
            c.eq(chain_length(), before + kClockUnitFileCount, "call " + std::to_string(call) + ": the chain");
        }
    });
}

}  // namespace
