// The shell's hosting row: a hub table of 31 slots with the generic traps;
// the builder proves and seats the shell's state halves and the enemy death
// states first. Own slots: 0, 3, 6, 9 (after the probe "TARRAK_SHELL"), 12
// (empty), 16 and 17 (the census and the deleting entry over the unit's
// destructor) and 18.
#include "hosting/states/actor_state_ex.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/common/tarrak_shell.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;

Model* shell_model(TarrakShell* s) { return &s->model; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct TarrakShell_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "TarrakShell";
    static constexpr UnitId ids[] = {{kProfileTarrakShell, "TARRAK_SHELL", true}};
    static constexpr u32 size = kTarrakShellFactorySize;
    using base = EnemyRoot;
    using members = MembersAt<Member<dCcAc_c, offsetof(TarrakShell, bodyCyl)>,
                            Member<dBgCh_Actr, offsetof(TarrakShell, checker)>,
                            Member<Model, offsetof(TarrakShell, model)>,
                            Member<ShadowModel, offsetof(TarrakShell, shadow)>,
                            Member<dCcAc_c, offsetof(TarrakShell, slideCyl)>>;
    using states = StateSeats<StateSeat<&port_tarrakshell_state_seat>, EnemyDeathStates>;
    static constexpr char probe_name[] = "TARRAK_SHELL";
    using own = OwnSlots<Own<InitResources, &TarrakShell::InitResources>,
                         Own<CleanupResources, &TarrakShell::CleanupResources>, Own<Behavior, &TarrakShell::Behavior>,
                         ProbedRender<&TarrakShell::Render, &shell_model>, Empty<OnPendingDestroy>,
                         Own<OnDinnetTryEat, &TarrakShell::OnDinnetTryEat>>;
};
#pragma GCC diagnostic pop

}  // namespace

void seat_TarrakShell() { HostingUnit<TarrakShell_row>::seat(); }
fBase_c* TarrakShell_Create() { return HostingUnit<TarrakShell_row>::create(); }
