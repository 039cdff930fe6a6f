// The cap enemy base (dCapEnemy_c): enemies that can wear the cap of one of
// the three playable characters. It adds to the enemy base the cap model drawn
// on the enemy and the cap icon that marks whose cap it carries, chooses the
// cap from a number, decides whether the cap belongs to the character a player
// plays, drops it as a CAP actor when the enemy is defeated and hands a held
// cap over to the holder.
//
// The cap byte: bits 0-2 the cap character (0, 1, 2; 6 no cap), bit 7 the cap
// belongs to a playing character, bit 3 dropped while alternate.
//
// Start: none. Stop: none. State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/seats/seat_services.h"
#include "src/actors/common/cap_icon.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/hosting_row.h"
#include "src/models/animation.h"
#include "src/models/model.h"

inline constexpr u8 kNoCap = 6, kCapOfPlayer = 0x80, kCapDroppedAlternate = 0x08;
inline constexpr u16 kCapProfile = 269;

struct dCapEnemy_c : dEnemyBase_c {
    u8 alternate;  // the cap number was 3 to 5
    u8 copied;     // spawned as the cap-carrying copy of another
    u8 iconFlag;
    u8 cap;
    Model capModel;
    dCapIcon_c capIcon;
    u32 savedFlags;  // a copy's flag word until it ends its special state

    // Chooses the cap from n (6 or more: none); the resulting cap byte. A cap
    // whose model does not load is none, and the load's reference is dropped.
    u8 SetCap(u32 n);
    bool IsCapOfPlayer();
    void UpdateCapIcon();
    // 1 keeps the icon; 0 after removing it (the closest player plays the
    // cap's character).
    s32 CheckCapIcon();
    // The CAP actor spawned at the enemy's position plus the offset; the enemy
    // itself when the cap was dropped or taken already; null without a cap.
    dActor_c* DropCap(const Vec3* offset);
    // The dropped cap in the holder's hands in place of the enemy; 1 when so.
    s32 HandCapToHolder(const Vec3* offset);
    dActor_c* SpawnCopy();
    s32 RestoreCopy();
    void PlaceCapModel(const Vec3* offset, const u16* angles);
    void RenderCap();
    void ReleaseCapFile();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(dCapEnemy_c, alternate) == sizeof(dEnemyBase_c));
static_assert(offsetof(dCapEnemy_c, capModel) == sizeof(dEnemyBase_c) + 4);
#pragma GCC diagnostic pop

// The class as a row: an abstract base (no factory) whose table is the game
// image's, seated by the common overlay's base-table pass through its seat
// builder (seat_dCapEnemy_c, declared for that pass in
// hosting/seats/seat_services.h): the main slots return 1, slot 16 counts and
// runs the complete destructor, 17 the deleting one, the enemy base's bodies
// elsewhere; it tears down the cap icon, the cap model, then the enemy base.
struct dCapEnemy_c_row : UnitRow {
    using cls = dCapEnemy_c;
    using base = EnemyRoot;
    using members = Members<&dCapEnemy_c::capModel, &dCapEnemy_c::capIcon>;
    static u32* image_table() { return image_dcapenemy_table().word; }
};
// The walking enemy with a cap (its factory; the class is hosted with its
// course): the cap enemy, then its cylinder, checker, animated model, shadow
// and material changer.
namespace cap_walker_layout {
inline constexpr u32 kCylinder = sizeof(dCapEnemy_c), kChecker = kCylinder + sizeof(dCcAc_c),
                     kModel = kChecker + sizeof(dBgCh_Actr), kShadow = kModel + sizeof(ModelAnim),
                     kChanger = kShadow + sizeof(ShadowModel);
}  // namespace cap_walker_layout
struct CapWalker_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{200, "MULGIN", true}, {201, "MULGIN_SMALL", false}, {202, "MULGIN_LARGE", false}};
    static constexpr u32 size = 1144;
    using base = dCapEnemy_c_row;
    using members = MembersAt<Member<dCcAc_c, cap_walker_layout::kCylinder>, Member<dBgCh_Actr, cap_walker_layout::kChecker>,
                              Member<ModelAnim, cap_walker_layout::kModel>, Member<ShadowModel, cap_walker_layout::kShadow>,
                              Member<MaterialChanger, cap_walker_layout::kChanger>>;
};
