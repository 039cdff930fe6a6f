// The slots of the game's process and actor interfaces, in slot order, with the
// signatures the framework calls them with (the receiver left out), and the
// four slots of a graphics block's table.
//
// Main slots (0 InitResources, 3 CleanupResources, 6 Behavior, 9 Render) return
// 1 for done, -1 for not yet, anything else for failure; the Before slots say
// whether the main slot may run; the After slots take the outcome (0 refused,
// 1 failed, 2 done, 3 not yet).
#pragma once

#include <tuple>

#include "hosting/seats/seat.h"

struct Heap;
struct Player;
struct Vec3;

namespace slot {

using InitResources = Slot<ProcessInterface, 0, s32()>;
using BeforeInitResources = Slot<ProcessInterface, 1, bool()>;
using AfterInitResources = Slot<ProcessInterface, 2, void(s32 outcome)>;
using CleanupResources = Slot<ProcessInterface, 3, s32()>;
using BeforeCleanupResources = Slot<ProcessInterface, 4, bool()>;
using AfterCleanupResources = Slot<ProcessInterface, 5, void(s32 outcome)>;
using Behavior = Slot<ProcessInterface, 6, s32()>;
using BeforeBehavior = Slot<ProcessInterface, 7, bool()>;
using AfterBehavior = Slot<ProcessInterface, 8, void(s32 outcome)>;
using Render = Slot<ProcessInterface, 9, s32()>;
using BeforeRender = Slot<ProcessInterface, 10, bool()>;
using AfterRender = Slot<ProcessInterface, 11, void(s32 outcome)>;
using OnPendingDestroy = Slot<ProcessInterface, 12, bool()>;
// The own-heap creation, in its two forms: a heap of `size` bytes carved from
// the parent heap.
using Virtual34 = Slot<ProcessInterface, 13, s32(u32 size, Heap* parent)>;
using Virtual38 = Slot<ProcessInterface, 14, s32(u32 size, Heap* parent)>;
using OnHeapCreated = Slot<ProcessInterface, 15, bool()>;
// The complete-object destructor (the console's form takes one ignored word;
// the host's entries return the object) and the deleting destructor.
using CompleteDestructor = Slot<ProcessInterface, 16, void*(u32 ignored)>;
using DeletingDestructor = Slot<ProcessInterface, 17, void*()>;

using OnDinnetTryEat = Slot<ActorInterface, 18, s32(Player* player)>;
using OnTurnIntoEgg = Slot<ActorInterface, 19, s32(Player* player)>;
using Virtual50 = Slot<ActorInterface, 20, s32()>;
using OnGroundPounded = Slot<ActorInterface, 21, s32(Player* player)>;
using OnAttacked1 = Slot<ActorInterface, 22, s32(Player* player)>;
using OnAttacked2 = Slot<ActorInterface, 23, s32(Player* player)>;
using OnKicked = Slot<ActorInterface, 24, s32(Player* player)>;
using OnPushed = Slot<ActorInterface, 25, s32(Player* player)>;
using OnHitByCannonBlastedChar = Slot<ActorInterface, 26, s32(Player* player)>;
using OnHitByMegaChar = Slot<ActorInterface, 27, s32(Player* player)>;
using OnHitFromUnderneath = Slot<ActorInterface, 28, s32(Player* player)>;
// The height an egg aims at above the actor (12 fraction bits).
using OnAimedAtWithEgg = Slot<ActorInterface, 29, fx32()>;
// The aim point: the actor's position raised by slot 29's answer, into `out`.
using OnAimedAtWithEggReturnVec = Slot<ActorInterface, 30, Vec3*(Vec3* out)>;

// The dBgActor_c slot of the 32-word tables.
using BgActorSlot31 = Slot<BgActorInterface, 31, s32()>;
// The path-lift slot of the 33-word tables.
using PathLiftSlot32 = Slot<PathLiftInterface, 32, s32()>;

// The slots of each interface in slot order: slot_at<I, k> is slot k.
using ProcessSlots = std::tuple<InitResources, BeforeInitResources, AfterInitResources, CleanupResources,
                                BeforeCleanupResources, AfterCleanupResources, Behavior, BeforeBehavior,
                                AfterBehavior, Render, BeforeRender, AfterRender, OnPendingDestroy, Virtual34,
                                Virtual38, OnHeapCreated, CompleteDestructor, DeletingDestructor>;
using ActorSlots = decltype(std::tuple_cat(
    ProcessSlots{}, std::tuple<OnDinnetTryEat, OnTurnIntoEgg, Virtual50, OnGroundPounded, OnAttacked1, OnAttacked2,
                               OnKicked, OnPushed, OnHitByCannonBlastedChar, OnHitByMegaChar, OnHitFromUnderneath,
                               OnAimedAtWithEgg, OnAimedAtWithEggReturnVec>{}));
using BgActorSlots = decltype(std::tuple_cat(ActorSlots{}, std::tuple<BgActorSlot31>{}));
using PathLiftSlots = decltype(std::tuple_cat(BgActorSlots{}, std::tuple<PathLiftSlot32>{}));

}  // namespace slot

template <class Interface> struct InterfaceSlots;
template <> struct InterfaceSlots<ProcessInterface> { using type = slot::ProcessSlots; };
template <> struct InterfaceSlots<ActorInterface> { using type = slot::ActorSlots; };
template <> struct InterfaceSlots<BgActorInterface> { using type = slot::BgActorSlots; };
template <> struct InterfaceSlots<PathLiftInterface> { using type = slot::PathLiftSlots; };

template <class Interface, int Index>
using slot_at = std::tuple_element_t<Index, typename InterfaceSlots<Interface>::type>;

static_assert(std::tuple_size_v<slot::ProcessSlots> == 18 && std::tuple_size_v<slot::ActorSlots> == 31 &&
              std::tuple_size_v<slot::BgActorSlots> == 32);
static_assert(slot_at<ActorInterface, 27>::index == 27 && slot_at<BgActorInterface, 31>::index == 31);

// Fills every word of a process or actor seat with Family<S>::run for its slot S
// (a trap family, say).
template <template <class> class Family, class I, int N> void seat_fill_all(Seat<I, N>& seat) {
    [&]<int... K>(std::integer_sequence<int, K...>) {
        (seat.template put<slot_at<I, K>>(&Family<slot_at<I, K>>::run), ...);
    }(std::make_integer_sequence<int, N>{});
}

// The four-slot table of a graphics block object: 0 the phase-2 entry, 1 the
// render beat, 2 the display gate (0 keeps the frame's display registers
// unapplied), 3 the vertical-blank entry. The vertical-blank handler dispatches
// slots 2 and 3 through the current scene object's table the same way.
struct GraphicsBlockInterface {};
using GraphicsBlockSeat = Seat<GraphicsBlockInterface, 4>;
namespace graphics_slot {
using PhaseEntry = Slot<GraphicsBlockInterface, 0, void()>;
using RenderBeat = Slot<GraphicsBlockInterface, 1, void()>;
using DisplayGate = Slot<GraphicsBlockInterface, 2, u32()>;
using VBlankEntry = Slot<GraphicsBlockInterface, 3, void()>;
}  // namespace graphics_slot
