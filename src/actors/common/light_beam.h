// Two decorative actors of the castle's interior floor: the light beam
// (LightBeam, actor 37 "LIGHT_BEAM") from a high window, there once the
// player has 14 stars, which gives a player standing in it, facing it and
// looking in the right view mode a jingle and a message; and the princess's
// portrait (AmarelPainting, actor 38 "AMAREL_PAINTING") above the stairs,
// which fades out as a player comes near and is gone within 3060 units.
//
// Start: the factories (the hosting rows') and InitResources. Stop:
// CleanupResources gives back the model file. State: the actors' own fields.
// Game thread only.
#pragma once

#include "hosting/p32.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileLightBeam = 37, kProfilePortrait = 38;
inline constexpr u32 kLightBeamFactorySize = 364, kPortraitFactorySize = 296;
inline constexpr u8 kLightBeamStars = 14;

struct LightBeam : dActor_c {
    Model model;
    dCcAcPos_c cylinder;
    P32<Player> listener;
    u16 jingleFrames;
    u8 fileHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(LightBeam) <= kLightBeamFactorySize);

struct AmarelPainting : dActor_c {
    Model model;
    u8 alpha;  // 0: not drawn
    u8 fileHeld;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // The alpha at a distance from the closest player.
    static u8 AlphaAt(fx32 distance);
};
static_assert(sizeof(AmarelPainting) <= kPortraitFactorySize);

// The two model files (files 1453 and 1454 of the cartridge; null: none).
SharedFilePtr* light_beam_model_file();
SharedFilePtr* portrait_model_file();
// What the beam reads of the player: its view-mode byte, the kind of the
// floor it stands on (the Player's own). Whether the player can take an
// action now is the Player's own interaction test (Player::CanGrab).
u8 player_view_mode_byte(const Player* player);


struct AmarelPainting_row : UnitRow {
    using cls = AmarelPainting;
    static constexpr auto probe_model = &AmarelPainting::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfilePortrait, "AMAREL_PAINTING", true}};
    static constexpr u32 size = 296;
    using base = ActorRoot;
    using members = Members<&AmarelPainting::model>;
    static constexpr char probe_name[] = "AMAREL_PAINTING";
    using own =
        OwnSlots<OwnSlots<MainSlots<AmarelPainting>, ProbedRender<&AmarelPainting::Render>>,
                 Empty<slot::OnPendingDestroy>>;
};

// Slot 16's destruction: a LightBeam's for profile id 37, else a plain
// dActor_c's.
void light_beam_destroy(LightBeam* beam);

// Probe label "TRAP"; slot 16 destroys as a LightBeam for profile id 37, else
// as a plain dActor_c.
struct LightBeam_row : UnitRow {
    using cls = LightBeam;
    static constexpr auto probe_model = &LightBeam::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileLightBeam, "LIGHT_BEAM", true}};
    static constexpr u32 size = 364;
    using base = ActorRoot;
    using members = Members<&LightBeam::model, &LightBeam::cylinder>;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "TRAP";
    static constexpr auto census_target = &light_beam_destroy;
    using own = OwnSlots<OwnSlots<MainSlots<LightBeam>, ProbedRender<&LightBeam::Render>>,
                         Empty<slot::OnPendingDestroy>>;
};
