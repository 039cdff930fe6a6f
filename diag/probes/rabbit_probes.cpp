#include "diag/probes/rabbit_probes.h"

#include <cstdio>

#include "diag/probes/probe_input.h"
#include "diag/probes/probe_scheme.h"
#include "diag/probes/probe_services.h"
#include "platform/env.h"
#include "qvo/backup/backup_services.h"
#include "src/player/player.h"

namespace {

constexpr long kSwallowFrame = 90;
constexpr u32 kRabbitLive = 0x20000;

// The level flag that lets the rabbit tick; true when it was clear.
bool make_rabbit_live() {
    u32* block = data_0209caa0();
    if (!block || (block[2] & kRabbitLive)) return false;
    block[2] |= kRabbitLive;
    return true;
}

}  // namespace

void probe_swallow(int frame) {
    if (!env_get("VORNAX_DINNET_SWALLOW")) return;
    long from = probe_number("VORNAX_DINNET_SWALLOW");
    if (from < 1) from = kSwallowFrame;
    if (frame < from) return;
    fBase_c* rabbit = actor_list_find_class(kRabbitClass);
    Player* player = static_cast<Player*>(actor_list_find_class(kPlayerClass));
    RabbitView before{};
    if (!rabbit || !player || !rabbit_view(rabbit, &before)) return;
    if (make_rabbit_live()) std::fprintf(stderr, "  [swallow] f%d rabbit made live (data_0209caa0[2] |= 0x20000)\n", frame);
    rabbit_mark_eaten(rabbit, player);
    static bool stepped = false, armed = false;
    static int calls = 0;
    if (!stepped) {
        stepped = true;
        const s32 result = rabbit_held_step(rabbit);
        RabbitView after{};
        rabbit_view(rabbit, &after);
        std::fprintf(stderr,
                     "  [swallow] f%d UpdateDinnetEat(rabbit) ret=%d  spit(0x107) %d->%d  timer(0x104) %d->%d  "
                     "launchSpeed(0x98) %d->%d\n",
                     frame, result, before.spit, after.spit, before.timer, after.timer, before.launchSpeed,
                     after.launchSpeed);
        rabbit_mark_eaten(rabbit, player);
    }
    RabbitView now{};
    rabbit_view(rabbit, &now);
    if (now.holder) {
        if (!armed) {
            armed = true;
            std::fprintf(stderr,
                         "  [swallow] f%d REWARD ARMED: rabbit+0x45c = %p written by the Dinnet-eat branch "
                         "(Rabbit::Behavior:149) -> key + caught dialogue reachable\n",
                         frame, now.holder);
        }
        return;
    }
    if (calls++ % 60 == 0)
        std::fprintf(stderr, "  [swallow] f%d rabbit+0x45c still null (eat branch not taken)\n", frame);
}
