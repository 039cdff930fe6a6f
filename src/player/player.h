// src/player: the playable character, `Player`, an actor created by profile id
// 191 ("PLAYER") into the game heap, one per player in the level; its record,
// its construction, resource loading and release, its state machine (78
// numbered state objects of three cells each, entered through ChangeState and
// run once a frame by Behavior) and the hosting of its state cells (the state
// wrappers, the dispatcher over cartridge addresses, owner sync and the mod
// hooks). Calls the game framework (src/framework, src/models, src/collision,
// src/files), hosting and host/settings; what it needs of services above it
// or not built yet is declared in src/player/player_services.h.
//
// The record keeps the cartridge's field order; the Player also fits the
// 2048-byte block the host's direct construction gives it.
//
// Start: the profile's create function (or the host's direct construction)
// runs Player::Player and InitResources, which enters ST_ENTRANCE. Stop:
// CleanupResources gives back what loading took, the destructor runs from the
// cleanup pass. State: the record lives in the game heap; the state objects
// are the game's data. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_member_fn.h"
#include "hosting/types.h"
#include "player_state_table.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"
#include "src/framework/fx_math.h"
#include "src/models/animation.h"
#include "src/models/model.h"
#include "src/player/player_record_types.h"


struct Player : dActor_c {
    using State = PlayerState;

    P32<Player> mCarrier;
    P32<ModelAnim> mBodyModels[5];  // per character; entry 4 the extra body variant
    ModelAnim mAltBody;
    P32<Model> mHeadModels[4];
    P32<Model> mExtraModels[4];
    ModelAnim mWingModel;
    P32<Model> mSleepModel;
    TextureSequence mTexSeqs[4];
    MaterialChanger mMatChangers[2];
    TextureSequence mTexSeqs2[2];
    P32<void> mMatBuffers[3][4];  // body models, head parts, second parts
    ShadowModel mShadow;
    dCcAcPos_c mBodyCyl;
    dCcAcPos_c mAttackCyl;
    P32<dActor_c> mTarget;
    P32<dActor_c> mHeldObj;
    P32<dActor_c> mGrabber;
    P32<dActor_c> mCarriedPlayer;
    P32<State> mCurrentState;
    P32<State> mPrevState;
    P32<State> mNextState;
    dBgCh_Actr mWallCheck;
    Vec3 mSpawnPos;
    Vec3 mPrevPos;
    Vec3 mFloorNormal;
    Vec3 mSleepModelScale;
    P32<PlayerEffectSlot> mEffectSlots;
    P32<u8> mScratch;
    P32<P32<dActor_c>> mMouth;
    Matrix4x3 mHoldMatrix;
    Matrix4x3 mHeadMatrix;
    u32 mVsPaletteWord;
    u32 mFootstepHandle;
    u32 mEffectHandle;
    // The second and third handles keep the fast and the slow ripple at the
    // water surface while the player swims.
    union {
        u32 mEffectHandle2;
        u32 mRippleFast;
    };
    union {
        u32 mEffectHandle3;
        u32 mRippleSlow;
    };
    s32 mAnimRow;
    s32 mGroundY;
    s32 mWaterY;
    s32 mHarmfulY;
    s32 mTongueLength;
    s32 mFloorPath;
    s32 mLastDamage;
    s32 mFallTop;
    s32 mSinkDepth;
    s32 mBodyLift;
    s32 mBodyShift;
    s16 mSpawnYaw;
    u16 mInvincibleTimer;
    u16 mAreaIdSeen;
    u16 mTimer;
    u16 mWait;
    u16 mLandTimer;
    u16 mComboTimer;
    u16 mStopDelay;
    u16 mCapTimer;
    u16 mJumpBlockTimer;
    u16 mScaleBounceHold;
    u16 mLedgeBlockTimer;
    u16 mHoldTimer;
    u16 mMoveTimer;
    u16 mWaterRunTimer;
    u16 mSinkGrace;
    u16 mMouthPowerTimer;
    u16 mAltFormTimer;
    u16 mMegaTimer;
    u16 mSandJumpGrace;
    u16 mAreaTimer;
    u16 mNoticeTimer;
    u16 mStateFlags;
    u16 mChainCount;
    s16 mDesiredYaw;
    s16 mPrevDesiredYaw;
    s16 mPrevFacingYaw;
    u8 mPlayerNo;
    u8 mCharacter;
    u8 mSpawnBodyChar;
    u8 mBodyChar;
    u8 mLeavingChar;
    u8 mHatCharacter;
    u8 mAirborne;
    u8 mBraking;
    u8 mJumpStage;
    u8 mStep;
    u8 mSubStep;
    u8 mPhase;
    u8 mWaterRunDone;
    u8 mDashFrames;
    u8 mMouthFull;
    u8 mAlpha;
    u8 mFreezeTimers;
    u8 mMouthPower;
    u8 mExtraBodyForm;
    u8 mStoredExtraForm;
    u8 mTextureForm;
    u8 mStoredTextureForm;
    u8 mAltForm;
    u8 mStoredAltForm;
    u8 mFlightForm;
    u8 mStoredFlightForm;
    u8 mStoredCapVariant;
    u8 mGiantForm;
    u8 mInWater;
    u8 mSunk;
    u8 mHurtReact;
    u8 mIsNoControl;
    u8 mSpecialKind;
    u8 mEventFlag;
    u8 mLongFallVoiced;
    u8 mSlowWalk;
    u8 mJumped;
    u8 mBodyCylOn;
    u8 mDinnetVariant;
    u8 mLookToggle;
    u8 mSkipBgResponse;
    u8 mSkipFloorProbe;
    u8 mLoadFlags;
    s8 mKeyVariant;
    u8 mEntryKind;
    u8 mEntryStep;
    u8 mEntryDelay;
    u8 mSleepMode;
    u8 mQuietIdle;
    u8 mHitDone;
    u8 mPoseScript;
    u8 mPoseStep;
    u16 mChangePhase;
    u16 mChangeTimer;
    u16 mChangeFade;
    u8 mHeadLookMode;
    u8 mPoseFlag;
    s16 mBodyAngle;
    s16 mLean;
    s16 mLeanPitch;
    s16 mHeadAngles[3];
    // The action helpers' words (lean and pose, spin, flight, sounds, bumps,
    // the star, the sound object).
    s16 mSavedHeadAngles[3];  // the head bone's angles after the pose
    s16 mPitchRate;           // the flight's pitch rate
    union {
        u16 mAirTimer;  // frames counted toward the next loss of air
        // The ending flight's place in its path segment (0..4095); the flight
        // is never under water.
        s16 mSplineT;
    };
    Vec3 mEventPoint;         // the root motion's stored point
    Vec3 mRootPointCopy;
    fx32 mFlightSpeed;        // the flight speed; the speed the combo's slowing reads
    u32 mSoundObjectId;       // the linked sound object's unique id
    u32 mFanfare;
    u8 mSoundCooldown;
    u8 mBumped;
    u8 mCollecting;
    u8 mStarNo;

    // ---- Fields of the ground, climbing and tongue code beyond the table above ----

    // The floor as the surface probe reads its polygon: the floor kind (bits
    // 19-23), the slope class (bits 12-14) and the sound class (bits 0-4).
    s32 mFloorKind;
    s32 mSlopeClass;
    s32 mFloorSound;
    // Garro's water run is on.
    u8 mWaterRun;
    // The cutscene commands' bytes: the timed turn's frame count, the cap
    // pose's flag and the action mode the standing wait sets.
    u8 mTurnFrames;
    u8 mCapPoseFlag;
    u8 mActionMode;
    // The climbing node held (null: none), the height on it and the spin on it
    // (a slide's turn rate elsewhere; the flight's yaw rate and the stick
    // spin's reference yaw).
    P32<ClimbNode> mPoleNode;
    s32 mEventMessage;
    s16 mTurnRate;
    // The stick angle of the previous frame of the swing.
    u16 mSwingStickAngle;
    // Walking: the turn counter of the steering, the push counter of the walk
    // animation; the punch combo's index.
    u8 mTurnCount;
    u8 mPushCount;
    u8 mComboStep;
    // Climbing: the stick went back to rest since the top was reached.
    u8 mTopLatch;
    // Dinnet's tongue: its two bend angles and two further words, its active
    // byte, the egg kind, the hold and pick-up marks, the spits left, the reach
    // and hold latches, and the tongue model's index.
    s16 mTongueBend[2];
    s32 mTongueWords[2];
    u8 mTongueActive;
    u8 mEggKind;
    u8 mHoldMarker;
    u8 mPickupMark;
    u8 mSpitCount;
    u8 mReachDone;
    u8 mTongueHold;
    u8 mTongueIndex;
    // The eggs that follow Dinnet (DINNET_EGG actors), first to fifth.
    P32<dActor_c> mEggs[5];
    // Held in another player's hand: the offset and the three angles of the
    // hold, eased toward the hand's pose.
    Vec3 mHoldOffset;
    u16 mHoldAngles[3];
    // The burn bounce: the landings counted and the smoke latch.
    u8 mBounceCount;
    u8 mSmokeLatch;

    // ---- Fields of the surface probe, the walls and the air ----

    // The height and the floor kind the downward probe found this frame; the
    // floor polygon's four-bit (bits 15-18) and six-bit (bits 6-11) fields.
    s32 mProbeFloorY;
    s32 mProbeFloorKind;
    s32 mFloorAttr15;
    s32 mFloorAttr6;
    // The normal of the wall touched this frame.
    Vec3 mWallNormal;
    // The floor normal's yaw; the reflected motion yaw kept for a wall kick.
    s16 mFloorNormalYaw;
    s16 mWallKickYaw;
    // The contacts of the background check (kBgGround, kBgWall, kBgCeiling,
    // kBgCeilingHang).
    u8 mBgContacts;
    // The floor's slope class is 5; the floor snap held the player last frame;
    // a slide landed (the floor holds the player from closer).
    u8 mOnSteepFloor;
    u8 mSnapped;
    u8 mSlideLanded;
    // Garro's floor flags (bit 0 stood on sinking sand this frame, bit 7 grace
    // decided); frames to the next hit of a harmful volume.
    u8 mGarroFloorFlags;
    u8 mHarmTimer;
    // The next landing plays its sound once (cleared when the player leaves
    // the ground); the jump began in sinking sand.
    u8 mLandSoundDone;
    u8 mSandJump;
    // The floor music's fade runs; the floor timer of kinds 15 and 16 runs
    // (started at mFloorTimerStartMs of the monotonic clock).
    u8 mFloorMusicFade;
    u8 mFloorTimerOn;
    // The two cutscene mode bytes the standing wait of a cutscene sets.
    u8 mCutsceneMode[2];
    u32 mFloorTimerStartMs;
    // The owner of the last crush probe's hit polygon (the talk state's actor
    // slot); the actor that acts on the player (the eater).
    P32<dActor_c> mTalkActor;
    P32<dActor_c> mActingActor;
    // The vertical speed of the previous frame, kept by the launched, hurt
    // and hit-death states; the swimming speed along the motion pitch while
    // the player swims.
    union {
        s32 mLaunchVy;
        s32 mSwimSpeed;
    };

    // ---- Fields of health, damage and the held states ----

    // The unique ids of the actors the links name (the grabber, the holder,
    // the carried actor, the acting actor), by which a link to an actor that
    // has gone is found gone (LiveLink) without reading the actor.
    u32 mGrabberId;
    u32 mCarrierId;
    u32 mCarriedId;
    u32 mActingId;
    // The running event sequence ends in its waiting mode instead of leaving.
    u8 mStayInEvent;
    // The stick's angle at the last struggle count.
    u16 mStruggleStickAngle;
    // The slides' count of still frames on a steep floor.
    u8 mIdleCount;
    // Set when an enemy or object threw the player into the launched state.
    u8 mLaunchedByActor;
    // The ending flight's path follower (StartSpline): its segment (control
    // points seg..seg+3) and basis case (1 first, 2 second, 3 interior, 4
    // second to last, 5 last); its place in the segment is mSplineT.
    u8 mSplineSeg;
    u8 mSplineCase;

    // ---- Fields of the interactions, the powers and the squash ----

    // The talk partner's unique id (mTalkActor is read only while it lives).
    u32 mTalkActorId;
    // The walk to a point at an angle: the angle to face (the point is kept
    // in mRootPointCopy).
    s16 mRollTarget;
    // The talk's music: ducked for the talk by whoever asked for it; changed
    // by the talk (music 57 starts again when the talk ends).
    u8 mMusicDucked;
    u8 mTalkMusicChanged;
    // The borrowed character's cap is lost (the capless body shows).
    u8 mCapLost;
    // A knock-back hit (attack flags 0x380) marked the last hurt.
    u8 mKnockMarker;
    // The squash-and-stretch: its kind (0..3), its step (0 none) and its
    // hold counter (0 approaching).
    u8 mSquashKind;
    u8 mSquashStep;
    u8 mSquashPhase;

    // ---- Fields of swimming and the forms' songs ----

    // The song slots: the forms' song, the song a state started and the
    // override song playing (0 empty; the game's song numbers stay below
    // 256, which keeps the record in its block); the swimming state's song
    // 51 is on.
    u8 mFormSong;
    u8 mStateSong;
    u8 mPlayingSong;
    u8 mSwimMusic;

    // ---- Record and lifecycle ----

    // Constructs the dActor_c part, takes the Player's table, then the members
    // in declaration order. The profile's create function runs it on memory
    // from the game heap.
    Player();
    // The members in reverse order, then the dActor_c part.
    ~Player();

    // Slot 0: decodes the spawn word, loads the resources, enters ST_ENTRANCE.
    // Always 1.
    static s32 InitResources(Player* player);
    static void LoadResources(Player* player);
    // The cap model of a character the player borrows (not its own), taken
    // once while the player holds its resources.
    static void LoadCapModel(Player* player, u8 character);
    // The body cylinder: radius 40.0, height 150.0, at the body, with the
    // player's kind flags and the attack kinds it answers.
    static void InitBodyCollider(Player* player);
    // Slot 3: gives back exactly what loading took. 1.
    static s32 CleanupResources(Player* player);
    // Slot 6: one frame of the state machine. Always 1.
    static s32 Behavior(Player* player);
    static void UpdateBoneMatrices(Player* player);

    // The current character (the parameter word after InitResources).
    static u8 CurrentCharacter(const Player* player) { return static_cast<u8>(player->param); }
    // A character index fit for a four-column table: 0 for anything above 3.
    static u8 CharacterColumn(u32 character);

    // ---- State machine ----

    // 0 when the change is refused; else the new state's Init result (1 with
    // no Init).
    static s32 ChangeState(Player* player, State* next);
    static s32 ChangeState(Player* player, PlayerStateId next);
    static bool IsInState(const Player* player, const State* state) { return player->mCurrentState.get() == state; }
    static bool IsInState(const Player* player, PlayerStateId state);
    static bool WasInState(const Player* player, PlayerStateId state);
    // When the player is under no control (1): control returns and flag 0x4
    // of the body cylinder's flags word is cleared.
    static void ClearNoControl(Player* player);
    // Advances the body animation of the current character.
    static void AdvanceAnim(Player* player);

    // Sets, or with a null record clears, the animation override of one node
    // of a model: the node then follows `record` (a bone animation file) at
    // whole frame `frame`. A node the model file lacks takes nothing.
    static void SetMaterialTexturePair(Model* model, u32 node, void* record, u32 frame);
    // The hand pose of the end of frame: body node 8's override is cleared
    // and, while the hands hold something and none of the animations with a
    // hold pose of their own plays, set to the body's own animation file and
    // frame (1, else 0).
    static s32 UpdateHandTexture(Player* player);

    // ---- Helpers of the action states (one section per group below) ----

    // Hints, entrances and events.
    static s32 UpdateHint(Player* player);
    static void CheckWarp(Player* player);
    // Forms and songs.
    static void EndMouthPower(Player* player);
    // The mouth power: the other forms end, 600 frames, its song and hint.
    static void StartMouthPower(Player* player);
    // The flight form (Pello only outside versus play): the giant form ends,
    // 1800 frames, its song and, with `hint`, the flight hint; 0 when refused.
    static s32 StartFlightForm(Player* player, bool hint);
    // The alternate (float) form: the other forms end, 600 frames, its song
    // and hint, and the player floats (ST_FLOAT).
    static void StartAltForm(Player* player);
    static void EndFlightForm(Player* player);
    static void EndTextureForm(Player* player);
    static void EndExtraBodyForm(Player* player);
    static void EndGiantForm(Player* player);
    static void StartSpawnCharacterChange(Player* player);
    static void UpdateCharacterChange(Player* player);
    // Dinnet's mouth.
    static s32 CheckMouthContents(Player* player);
    static void UpdateSwallow(Player* player);
    static void UpdateDinnetTrail(Player* player);
    // Looking.
    static void UpdateLookToggle(Player* player);
    // Movement, floors, walls and water.
    static void UpdatePosition(Player* player);
    static void UpdateBgResponse(Player* player);
    static void KeepRipple(Player* player, fx32 speed);
    // Models and animation.
    static void UpdateScaleBounce(Player* player);
    static void PlaceModels(Player* player);
    static void AdjustBodyNodes(Player* player);
    static void PoseDinnetHead(Player* player);
    // Entrances: picks the entrance of the entry kind and enters ST_ENTRANCE.
    static void StartEntrance(Player* player, u8 entry_kind);

    // ---- Animation and per-character tables ----

    // Changes the body animation to animation number `anim` (the same number
    // for every character; flags 0 loops, kAnimHold plays once; speed in frames
    // a tick, 4096 one): the same number runs on with the new mode and speed,
    // another restarts from `start_frame`. Versus play refuses the numbers
    // outside 17..113 (mStateFlags 0x80). The texture sequence follows.
    static void SetAnim(Player* player, s32 anim, u32 flags, fx32 speed, u32 start_frame);
    // Whether the body model plays the current character's file of `anim`.
    static bool IsPlayingAnim(const Player* player, s32 anim);
    // The body-part variant 0..10: 0-3 the characters, 4-6 their capless
    // variants, 7 Dinnet's second head, 8/9 the alternate and extra forms and
    // 9/10 their variants; with `use_stored` from the copies the drawing uses.
    static u32 GetBodyModelIndex(Player* player, u32 character, bool use_stored);
    // The entry of mBodyModels that draws a character: 4 while the extra body
    // form is on (its stored copy with `use_stored`), else the character.
    static u32 BodyModelIndex(const Player* player, u32 character, bool use_stored);
    // The versus animation rows 17..113 of all four characters, taken and given
    // back (one reference each).
    static void LoadVersusAnims(Player* player);
    static void ReleaseVersusAnims(Player* player);
    // The sign posts' animations 0..3 (standing, walking, two readings).
    static bool IsPlayingSignAnim(const Player* player, u32 n);
    static void SetSignAnim(Player* player, u32 n, u32 flags, fx32 speed, u32 start_frame);
    // Rounded Fix12 products with the current character's factors.
    static fx32 ScaleByCharacter(const Player* player, fx32 value);
    static void SetVertSpeedByCharacter(Player* player, fx32 speed);
    static fx32 ScaleBySwimFactor(const Player* player, fx32 value);
    // +1.5 near the water surface, else twice the character's sink rate down.
    static fx32 GetBuoyancySpeed(const Player* player);
    // value x the driving pad's stick magnitude, never below `minimum`.
    static fx32 ScaleByStick(fx32 value, fx32 minimum);
    // Dinnet 90%, Garro a quarter, the others and the giant form unchanged.
    static fx32 ScaleDownForCharacter(const Player* player, fx32 value);

    // ---- The game framework's action helpers ----

    // Buttons 0xC03 or a stick of 512 or more: voice 46 and 1; airborne:
    // ST_FALL and 2; else 0 (the idle states' input check).
    static s32 WaitForInput(Player* player);
    // Dinnet's sleep bubble burst, and the breathing of his sleep model.
    static void Char3Burst(Player* player);
    static void Char3ScaleStep(Player* player);
    // The walking lean (mLean from the turn, mLeanPitch from the speed) and
    // the lean from the stick.
    static void LeanFromSpeed(Player* player, u16 target_yaw);
    static void TiltFromStick(Player* player);
    // After the body animation: the lean on bone 8, the head look on bone 15,
    // the rest translations and the root motion into the position.
    static void ApplyBodyPose(Player* player);
    // Brusk swinging a held player: five quarter turns of the stick one way
    // enter ST_SWINGPLAYER (1).
    static s32 DetectStickSpin(Player* player);
    // The flight steering: pitch, yaw and speed from the stick.
    static void FlightStep(Player* player);
    // The speeds of launch i (0..2) from the game's tables, its effect and sound.
    static u32 SetLaunchSpeeds(Player* player, u32 i);
    // The dizzy stars at the head bone; the struggle shortens mTimer.
    static void HandEffectStep(Player* player);
    // The punch combo in the air (mComboStep 0 or 1 becomes 2 or 3), the test
    // of its end frame and the slowing of a punch.
    static void ComboStart(Player* player);
    static void ComboCheckEnd(Player* player);
    static bool ComboSpeedStep(Player* player);
    static void PlayCooldownSound(Player* player);
    // Dinnet's tongue against walls, and the area check at its tip.
    static s32 TongueWallCheck(Player* player);
    static void TongueTipAreaCheck(Player* player);
    // A ROCK_PILLAR ceiling or a SLIDING_BOX wall hurts the player (1).
    static s32 HazardContacts(dBgCh_Actr* checker, Player* player);
    // Two players facing into each other bounce apart (1).
    static s32 BumpPlayer(Player* player, dActor_c* other);
    static void CollectStar(Player* player, dActor_c* star);
    // The nearest edible actor within 50 degrees of the facing and 350.0.
    static dActor_c* FindTongueTarget(Player* player);

    // The struggle points of the frame: one for each of the attack, jump,
    // crouch and run buttons pressed, one for any direction pressed, eight
    // more when the stick turned by a quarter turn or more since the last
    // count.
    static u32 StruggleCount(Player* player);

    // ---- Health and damage ----

    // Whether a hit can land: no invincibility, giant form, character change,
    // texture form, hurt reaction or scripted control.
    static bool CanBeHurt(Player* player);
    // The common hurt entry of enemies and hazards: `damage` whole units 0..3
    // from `source`, pushed at `knock_back` (scaled by the character's
    // knock-back share when `scale` is 1), `kind` 0 plain or special reaction
    // kind - 1, `effects` the hit sparks. 0 when refused, else 1.
    // Another player's attack (flags as its cylinder gave them): hurt by one
    // unit, then knocked back by the characters' table; 0 when it cannot hurt.
    static s32 ReactToPlayerAttack(Player* player, Player* attacker, u32 flags);
    static s32 Hurt(Player* player, const Vec3* source, u32 damage, fx32 knock_back, u32 scale, u32 kind, u32 effects);
    // Takes `amount` (8.8) from the health, first dropping what the hands hold
    // when `drop_held`; 1 when the player has just died, else 0.
    static s32 ApplyDamage(Player* player, s32 amount, u32 drop_held);
    // Adds `amount` (8.8, negative to take) to the health word; refused (1,
    // the word unchanged) in the two death states; else Player_AddHealth's answer.
    static s32 Heal(Player* player, s32 amount);
    // Whole health units (the signed high byte).
    static s32 GetHealth(const Player* player);
    // Fall damage on the landing frame: 0 nothing, 1 a state change was made,
    // 2 the stuck landing took over.
    static s32 CheckFallDamage(Player* player);
    // The crush entry of crushing actors (1), refused off the ground, while
    // crushed or when the player cannot be hurt (0).
    static s32 StartCrush(Player* player, u32 damage);
    // Entries of other actors: the electric shock and the burning run (1), or
    // refused (0).
    static s32 StartShock(Player* player, u32 damage);
    static s32 StartBurning(Player* player);
    // The burn of every fire hazard (flames, jets, burning rocks, fireballs):
    // refused (0) while the player cannot be hurt, while its protective power
    // flag is set, while it is in water or while it is already burning;
    // otherwise the burning run starts (1).
    static s32 TryBurnState(Player* player);
    // One defeat counted in the giant form (a life from the eighth on).
    static void AwardChainBonus(Player* player);
    // The versus penalty: a star dropped from the player's count (1), or none (0).
    static s32 DropVsStar(Player* player);
    // A borrowed character's form is lost on a hit: back to the own character
    // with the cap flying off.
    static void LoseCapOnHit(Player* player);
    // What the hands hold is let go (Release) or dropped (Drop): 1, or 0 when
    // nothing is held.
    static s32 ReleaseHeldActor(Player* player);
    static s32 DropHeldActor(Player* player);
    // Scripted control on: mIsNoControl and body cylinder flag 0x4.
    static void SetNoControl(Player* player);
    // Built with the other groups (stand-ins until then): the stuck-in-the-
    // ground landing (1 when it took over), the squash-and-stretch of kind
    // `kind`, letting go of what is held for a change (kind 0 into another's
    // hold), the air under water (1 when it took over), the water camera's
    // depth and the step effects of the frame.
    static s32 TryStuckLanding(Player* player);
    static void StartScaleBounce(Player* player, u32 kind);
    static void ReleaseHeldForChange(Player* player, u32 kind);
    static s32 UpdateAir(Player* player);
    static void UpdateDepthCamera(Player* player);
    static void RunEffects(Player* player);

    // ---- Links to other actors ----

    // The actor a link names while it lives (found by its unique id), else null.
    template <class T> static T* LiveLink(T* linked, u32 id) {
        return linked && dActor_c::FindWithUniqueId(id) == linked ? linked : nullptr;
    }
    static u32 LinkId(const dActor_c* actor) { return actor ? actor->serialId : 0; }
    // The links with their ids set or cleared together.
    static void LinkGrabber(Player* player, dActor_c* grabber);
    static void LinkCarrier(Player* player, Player* carrier);
    static void LinkCarried(Player* player, dActor_c* carried);
    static void LinkActing(Player* player, dActor_c* acting);
    // The carried actor let go as a hit lets it go (a carried Player is
    // thrown off).
    static void LetGoOfCarried(Player* player);

    // ---- Ground actions, slides and attacks ----

    // Attack pressed while crouching: the giant form's kick, the crouch kick
    // below 10.0 (scaled), the slide kick above (1 when it started one).
    static s32 TryCrouchAttack(Player* player);
    // Something within 150.0 above the feet: the player cannot stand up.
    static bool IsCeilingLow(Player* player);
    // The punch of mComboStep (the kick with jump held); the attack
    // cylinder of kind 0..3 inside its frame window; the answer to a punch
    // that hit.
    static void StartPunchStep(Player* player);
    static void UpdateAttackWindow(Player* player, u32 kind);
    static void OnPunchHit(Player* player);
    // A punch between two players (1 when it landed) and the hit spark at a
    // point.
    static s32 PunchPlayer(Player* attacker, dActor_c* victim);
    static void HitSpark(Player* player, const Vec3* point);
    // The actor that owns the floor under (the wall before) the player is
    // told it was pounded (pushed).
    static void PoundActorBelow(Player* player);
    static void PushWallActor(Player* player);
    // In a versus match the players on poles within 300.0 fall off.
    static void ShakePlayersOffPoles(Player* player);
    // A slide meeting a wall on a floor too steep bounces off it.
    static void BounceOffWall(Player* player);
    // A held CRAZED_CRATE starts the crate ride (1).
    static s32 CheckCrateRide(Player* player, dActor_c* held);
    // The slides' steering in the air.
    static void SlideAirSteer(Player* player);
    // The slide's speed keep (over 4096) and pull by slope class.
    static s32 SlopeKeepFactor(s32 slope_class);
    static fx32 SlopePull(s32 slope_class);
    // Built with the other groups (stand-ins until then): the crate ride's
    // bounce of a count, the dust of a stuck landing.
    static void CrateBounce(Player* player, u32 count);
    static void SpawnImpactDust(Player* player);
    // While moving, the two lean angles ease toward the driving pad's stick.
    static void LeanWithStick(Player* player);

    // ---- Hurt, death and held states ----

    // The held player thrown off its holder (1), refused unless in ST_CARRIED.
    static s32 ThrowOffHeld(Player* player);
    // The knock-back's slowing on the ground (the dizzy stars are
    // HandEffectStep).
    static void DecelerateAfterHurt(Player* player);
    // The crushed state's probes: room above the reference height in whole
    // units (at most 160, -64 with nothing above), a floor near (1), and the
    // ground under the crushed player (1 when it left for ST_FALL).
    static s32 CeilingClearance(Player* player, fx32 height);
    static s32 SnapToNearFloor(Player* player);
    static s32 CrushedGround(Player* player);

    // ---- The surface probe and the floor responses ----

    // The frame's floor, water and harmful-volume probes (also run alone by
    // scripted actions).
    static void ProbeSurfaces(Player* player);
    // The floor fields from a floor polygon.
    static void ReadFloorAttributes(Player* player, const dBgPi* polygon);
    // The floor snap of the walking states: whether it held the player.
    static bool SnapToFloor(Player* player);
    // The actor background check with the options of the state; the contacts.
    static void RunBgCheck(Player* player, bool snapped);
    // Walking states: 1 on the ground, or put on mGroundY from the air when it
    // is close enough below; else 0.
    static s32 StickToFloor(Player* player);
    // The floor is too steep for its slope class (sets mStateFlags 0x1).
    static bool IsOnTooSteepFloor(Player* player);
    // The water entry: 1 when the player entered water.
    static s32 CheckWaterEntry(Player* player, s32 water_y);
    // Knocked down (ST_STAGGER) or, with mode 0, hurt by three units first
    // (ST_DEAD_HIT when that empties the health); 0 when it cannot be hurt.
    static s32 HurtAndKnockDown(Player* player, u8 mode);
    // Eaten: the death of kind 6 with the eater kept (1), or refused (0).
    static s32 EatenBy(Player* player, dActor_c* eater);
    static void UpdateFloorMusic(Player* player);
    static void ApplySpecialFloor(Player* player);
    static void ApplyDisplacementFloor(Player* player);
    static s32 CheckDeathPlane(Player* player);
    static void CheckFallOut(Player* player);
    static s32 CheckSqueeze(Player* player);
    // A vertical line at the player's x and z: the hit height into *hit_y
    // (kNoHeight on a miss), its owner into mTalkActor, the owner's crush kind.
    static s32 ProbeCrushMark(Player* player, fx32 from_y, fx32 to_y, fx32* hit_y);
    static void UpdateSinkingSand(Player* player);
    static void UpdateHarmfulVolume(Player* player);
    static void UpdateGarroWaterRun(Player* player);
    static void UpdateGarroSinkGrace(Player* player);

    // ---- Currents, slopes, walls and ceilings ----

    // The floor current of floor kind 11 along the floor's path, and its
    // particle held upstream; the path currents of other floors.
    static void ApplyFloorCurrent(Player* player);
    static void KeepCurrentParticle(Player* player, const Vec3& direction);
    static void ApplyPathCurrent(Player* player, bool check_control);
    // The slope class the slide helpers use (a crawl on a gentle ordinary
    // floor counts as class 2).
    static s32 EffectiveSlopeClass(const Player* player);
    // value x 0.35 on class 3, x 0.1 on classes 4 and 5, else unchanged.
    static fx32 ScaleBySlipperiness(const Player* player, fx32 value);
    static bool FacesDownhill(const Player* player);
    // The sliding states' motion: 1 while still sliding.
    static s32 SlideOnSlope(Player* player, fx32 min_speed);
    // The floor's pitch along the facing turned by yaw_offset.
    static s32 FloorPitchAlong(Player* player, u16 yaw_offset);
    // A vertical polygon `distance` ahead along the facing at `height` up.
    static bool ProbeWallAhead(Player* player, fx32 distance, fx32 height);
    // The wall response of the background check and its three answers (w the
    // wall's yaw); the bounce back off a wall.
    static void OnWallContact(Player* player);
    static s32 WallBump(Player* player, u16 w);
    static void BumpWall(Player* player, u16 w);
    static s32 TryWallKickStart(Player* player, u16 w);
    static s32 TryWallPush(Player* player, u16 w);
    // The ceiling-hang probe of a rising jump.
    static void CheckCeilingHang(Player* player);
    // The hanging states' helpers: letting go of a ledge, the wall behind, a
    // line that hits a live actor's mesh.
    static s32 DropFromLedge(Player* player);
    static bool ProbeWallBehind(Player* player);
    static bool LineHitsActorMesh(Player* player, const Vec3* from, const Vec3* to);

    // ---- Jumps ----

    // The jump's preconditions: a floor too steep turns it into ST_SLOPE_HOP,
    // deep sand into ST_PULL_FREE (1 when the state changed).
    static s32 TrySlopeHop(Player* player);
    static s32 TryPullFree(Player* player);
    // The take-off sound and a jump voice of `kind` (0 normal, 2 big).
    static void JumpSounds(Player* player, u32 kind);
    // The landing dust at the feet; dust at a point (put on the ground below
    // it with probe_ground).
    static void LandingDust(Player* player);
    static void SpawnDustAt(Player* player, const Vec3* at, bool probe_ground);
    // Pushed away backwards along yaw (ST_LAUNCHED): 0 when refused.
    static s32 StartLaunched(Player* player, u16 yaw);

    // ---- What the surface probe calls of other groups (stand-ins until then) ----

    static void EndAltForm(Player* player);
    // Stops a running squash-and-stretch sequence.
    static void StopScaleBounce(Player* player);
    // A star or key caught in the air lands in the water with the player (1).
    static s32 LandCaughtInWater(Player* player);
    // The queued character swap, applied.
    static bool ApplyQueuedSwap(Player* player);
    // The hurt flash without damage; letting go of a ledge.
    static void HurtFlash(Player* player);
    static void LetGoOfLedge(Player* player);
    // The landing's sound, its effects and the dust kept while the stick is
    // held.
    static void PlayLandSound(Player* player);
    static void LandEffects(Player* player);
    static void KeepDust(Player* player);

    // ---- Ground movement, movement animations, ledges and the body matrix ----

    // The ground action starts. TryStartWalking: a stick above the threshold
    // walks; else the look request; else TryGroundAction. TryGroundAction (flags
    // bit 0: the crouch button does not block the jump): the slide, dizziness,
    // the tongue again, attack, jump, fall, crouch and spit. 1 when the state
    // changed.
    static s32 TryStartWalking(Player* player, s32 threshold);
    static s32 TryGroundAction(Player* player, u32 flags);
    static s32 TryCrouchJump(Player* player);
    static s32 TryGroundAttack(Player* player);
    static s32 CheckMouthHold(Player* player);
    static s32 TryStartDizzy(Player* player);
    static bool MouthHoldsKind6(Player* player);
    // The first free of the five egg places takes the egg: 1; all taken: 0.
    static s32 AddEgg(Player* player, dActor_c* egg);
    // The stick to the move angle and the forward speed of the walking state
    // (the walk hook may replace the result); 1 when it changed the state.
    static s32 UpdateWalkSpeed(Player* player);
    static void StartBraking(Player* player);
    // The speed approaches the target by the rate; on a floor that pulls (or
    // toward a target) the slope's acceleration follows: 1; else 0.
    static s32 MoveToward(Player* player, fx32 target, fx32 rate);
    static void TurnAround(Player* player);
    static void AngleSpring(s16* angle, s16* speed);
    static void ClearSkidLatch(Player* player);
    static s32 BodyFrame(const Player* player);
    // The animations of walking and standing, the carrying walk, footsteps, the
    // pose script and the run dust. IdleAnim: 1 when the frame ends there.
    static void WalkAnim(Player* player);
    static s32 IdleAnim(Player* player);
    static void MoveAnim(Player* player, s32 anim);
    static void FootstepEffects(Player* player);
    static void ScriptedAnim(Player* player);
    static void RunDust(Player* player);
    // Ledge grabs from the air and from a fall; FindLedge moves the player onto
    // the ledge it finds (1).
    static s32 TryLedgeGrab(Player* player);
    static s32 TryLedgeGrabFromFall(Player* player);
    static s32 FindLedge(Player* player, fx32 y0, bool backwards);
    static bool IsOnLedge(const Player* player);
    // A burning floor: ST_BURN_BOUNCE unless the player is protected (1).
    static s32 StartBurnBounce(Player* player);
    // Whether the player is outside the active frames of a punch that faces
    // the actor.
    static bool NotPunching(Player* player, dActor_c* actor);
    // Held by an actor: ST_GRABBED (1), or refused (0).
    static s32 EnterGrabbed(Player* player, dActor_c* holder);
    // In a holder's hand: the player takes the hand's place (1); 0 when it is
    // not held or the holder has no hand.
    static s32 FollowHolder(Player* player);
    // The body, cap and shadow matrices of the frame; the shadow's answer.
    static s32 UpdateBodyMatrix(Player* player);
    static void ShadowSize(Player* player, fx32* height, fx32* radius);
    // A lifting floor under the player: 1 when it changed the state.
    static s32 HandleLiftFloor(Player* player);

    // ---- Climbing, swinging, the tongue, the burn bounce and the jump starts ----

    static void ResetTongueBend(Player* player);
    static s32 SwallowCaught(Player* player, Player* victim);
    static void SetClimbCamera(Player* player);
    static void SetClimbCameraLow(Player* player);
    static s32 ReleaseCarried(Player* player);
    static s32 ThrowCarried(Player* player);
    static s32 DropCarriedSoft(Player* player);
    static s32 TongueReach(Player* player);
    static void TongueAnim(Player* player, u32 k);
    static s32 TongueGrab(Player* player, dActor_c* actor);
    static s32 TongueCatchPlayer(Player* player, Player* victim);
    static s32 EnterCaught(Player* victim, Player* catcher);
    static s32 SpitOutCaught(Player* victim);
    static void SpitCollider(Player* player);
    static s32 ThrowCarriedAhead(Player* player);
    static void EndTongueHold(Player* player);

    // ---- Helpers of other groups that the ground, climbing and tongue code calls ----

    // Slopes, walls and surfaces.
    static bool IsSlippingDownhill(Player* player);
    static s32 StartSlide(Player* player, u8 how);
    static void AccelerateOnSlope(Player* player);
    static void TiltOnSlope(Player* player, bool by_speed);
    static s32 Die(Player* player, u8 kind);
    // Looking, warps, the pick-up state.
    static s32 EnterLookIfAsked(Player* player);
    static s32 EnterPendingWarp(Player* player);
    static s32 StartPickupState(Player* player, u8 kind, s32 value, bool force);
    // The climbing node.
    static void DetachFromNode(Player* player);
    static void ClimbVoice(Player* player);
    static void ClimbSlideSound(Player* player);
    static void ClimbParticles(Player* player);
    static s32 SeparatePlayersOnNode(Player* player);
    static void SpinOnNode(Player* player);
    // Jumps and the air.
    static void AirControl(Player* player, fx32 accel, fx32 decel);
    static s32 TryAirAction(Player* player);
    static void ApplySinkToJump(Player* player);
    // Carrying, holding and eating.
    static void LetGoWithVelocity(Player* held, fx32 speed, fx32 vertical_speed, u16 angle);
    static void DropHeld(Player* player);
    static s32 DropCarried(Player* player);
    static s32 FinishEating(Player* player);
    static s32 HandleTongueHeld(Player* player);
    static void EatPowerFlower(Player* player);
    static void BeginCharacterChange(Player* player, u8 character, u32 flags);
    // The immediate change (the host's swaps and the versus start): the old
    // character's animation file given back, the change begun quietly, the
    // character made the player's own and current at once with its file, full
    // health, and the new body going on with the old body's motion. Nothing
    // when it already is the current and own character, or
    // for one above 3.
    static void ChangeCharacterNow(Player* player, u8 character);
    static bool IsInBlockingState(const Player* player);
    static bool IsTongueForm(const Player* player);

    // ---- Talk, the special state's entries and the state tests ----

    // A talk asked by an actor (1 when the talk started or goes on with it).
    static s32 CanGrab(Player* player, dActor_c* actor, bool from_attack);
    // The talk core: message (an object-message number; StartGrab: a message
    // number), the point to look at (null: ahead), the camera (0 the talk
    // camera, 1 the partner's) and what follows (0 resume, 1 wait for the
    // partner, 2 restore the music first, 3 stay). 0 when refused.
    static s32 StartTalk(Player* player, dActor_c* actor, u32 message, const Vec3* point, u32 camera_mode,
                         u32 end_mode);
    static s32 StartGrab(Player* player, dActor_c* actor, u32 message, const Vec3* point, u32 camera_mode,
                         u32 end_mode);
    // -1 outside the talk; 0 starting, 2 waiting for the partner, 3 leaving
    // after it, else 1.
    static s32 GetHoldKind(const Player* player);
    static s32 ReleaseTalkWait(Player* player);
    static s32 ReleaseTalkWaitAfter(Player* player, u16 frames);
    static s32 IsInStateKeepingTarget(Player* player);
    // The special state's single kinds (0 when refused) and its end.
    // Whether the player is in the special state with that kind in one of its
    // active modes.
    static bool IsSpecialStateKind(const Player* player, u8 kind);
    static bool IsSpecialKind11(Player* player);
    static s32 EndSpecialKind(Player* player, u8 kind);
    static s32 StartPipeEntry(Player* player, u8 mode);
    static s32 StartWalkToPoint(Player* player, const Vec3* point);
    static s32 StartWalkToPointAtAngle(Player* player, const Vec3* point, u16 angle);
    static s32 StartStandStill(Player* player);
    static s32 StartShortPose(Player* player, u8 pose);
    static s32 StartLevelEnd(Player* player);
    // Airborne after a jump.
    static bool IsHoldFlagSet(const Player* player);
    static bool IsChangingCharacter(const Player* player);
    static bool IsReadyForAction(const Player* player);
    static bool IsWaitingOrTeleporting(const Player* player);
    static bool IsInLateEntrance(const Player* player);
    static bool IsAnimAtEnd(const Player* player);
    static bool IsInState31Step2(const Player* player);
    static s32 DieInWhirlpool(Player* player);
    // The body model slot in use (BodyModelIndex).
    static u32 BodyModelSlot(const Player* player, u32 character, bool use_stored) {
        return BodyModelIndex(player, character, use_stored);
    }
    // The items' forms: the extra body (song 52) and the texture form (song
    // 51), each for 600 frames: 0 when started, 1 when a running character
    // change refuses the extra body.
    static s32 StartExtraBodyForm(Player* player);
    static s32 StartTextureForm(Player* player);
    // A character's body, head and further part drawn as loaded again (the
    // highlight mode off, the saved colour words back) and its body texture
    // animation restarted from its file.
    static void RestartBodyMaterials(Player* player, u8 character);

    // ---- Contacts ----

    // An enemy or object touched the player with attack flags: the hurt with
    // its knock-back, or the player's own hit on it.
    static s32 OnActorContact(Player* player, dActor_c* actor, u32 flags);
    static void PlayHitSound(Player* player, u32 flags);
    static void SpawnHitEffects(Player* player, const Vec3* point);
    static void PlayHurtVoice(Player* player, u32 kind);
    static s32 TryGrabPlayer(Player* player, Player* other, u32 flags);
    static s32 OnStompBounce(Player* player);

    // ---- Powers and the squash ----

    static void EndPowerFlower(Player* player);
    static void CheckPowerFlowerStart(Player* player);
    static void EndLargeForm(Player* player);
    static s32 StartInvincibility(Player* player, bool with_bit);
    static void EndInvincibilityMusic(Player* player);
    static void SetSquashKind(Player* player, u8 kind);
    static void UpdateSquash(Player* player);

    // ---- Carrying and spawns ----

    // The pick-up of an actor that offers itself (actor flag 0x80), refused
    // while the hands hold something: in ST_PUNCH but for the kick, in
    // ST_SWIM and in ST_DIVE (not the heavy pair) it takes the actor (1).
    static s32 TryPickUp(Player* player, dActor_c* actor);
    // The actor taken into the hands and the lifting state that fits it
    // (ST_SWING for the swung tail, ST_CARRY_HEAVY for the heavy pair, else
    // ST_CARRY; a dive and the giant form keep their state).
    static void PickUp(Player* player, dActor_c* actor);
    static s32 ReleaseHeld(Player* player);
    static void SpawnEgg(Player* player);
    static s32 DropCap(Player* player);
    static dActor_c* SpawnSoundObject(Player* player, u32 param);
    // When the current character and the session allow it, the second flag
    // word of the game gains the current player slot's bit (0x8000000 shifted
    // by the slot; a slot above 4 marks nothing).
    static void MarkPlayerBit(Player* player);

    // ---- Carrying, riding, swimming, ledges, poles and the forms ----

    // What the hands hold is thrown (1), or 0 when nothing is held.
    static s32 ThrowHeldActor(Player* player);
    // The carrying walk's target speed (the light or the heavy carry).
    static fx32 CarrySpeed(const Player* player, bool heavy);
    // The small state tests other actors use.
    static bool IsTalkOrSpecialKind(const Player* player);
    static s32 GetLookState(const Player* player);
    static bool IsInEntranceState(const Player* player);
    // The set-up of a punch's attack cylinder of kind 0..3.
    static void SetPunchCylinder(Player* player, u32 kind);
    // The strokes under water.
    static void StartSwimStroke(Player* player);
    static void StartSwimKick(Player* player);
    static void StartSwimAttack(Player* player);
    static void StartSwimTurn(Player* player);
    static void StartSwimIdle(Player* player);
    static void StartSwimHurt(Player* player);
    // speed along the motion pitch as horizontal and vertical speeds.
    static void SplitSwimSpeed(const Player* player, fx32 speed, fx32* horizontal, fx32* vertical);
    static void SteerSwimYaw(Player* player);
    static void SteerSwimPitch(Player* player);
    static void EaseSwimPitch(Player* player);
    // The surface, surfacing and the bubbles: 1 when the player stood up.
    static s32 SwimSurfaceStep(Player* player);
    static void ClampSwimToSurface(Player* player);
    static void GiantRipple(Player* player);
    static void SplashIntoWater(Player* player);
    // At least 140.0 under the water surface.
    static bool IsUnderWater(const Player* player);
    // 0 when the player has left the water.
    static s32 RefindWaterSurface(Player* player);
    // 1 when the player jumps out of the water.
    static s32 CheckLeaveWater(Player* player);
    // Ledges and poles.
    static bool MustClimbLedge(Player* player);
    static void StartPoleGrab(Player* player);
    // The song slots (the local player's calls reach the music).
    static void StartFormSong(Player* player, s32 song);
    static void EndFormSong(Player* player, s32 song);
    static void StartStateSong(Player* player, s32 song);
    static void EndStateSong(Player* player, s32 song);
    // The forms.
    static void BecomeGiant(Player* player);
    static void EndAllForms(Player* player);
    // The giant form's stomps.
    static void GiantStompEffects(Player* player);
    static void AddClamped(Player* player, s32* value, s32 add, s32 limit);

    // ---- Character change, entrances and events, flight, climbing and looking ----

    // The character change: one step of the seven phases (nothing in phase 0),
    // whether one runs, the change of the spawn (the fade-out alone), letting
    // go of the mouth's actors, and the queued swap picked up when an entrance
    // ends (true when the previous state was ST_ENTRANCE).
    static bool IsCharacterChangeActive(const Player* player);
    static void ReleaseMouth(Player* player);
    // BeginCharacterChange's flags: keep the tongue's target; play no sound.
    static constexpr u32 kChangeKeepTarget = 0x1, kChangeQuiet = 0x2;

    // Entrances: the key entrance of a normal arrival from a key stage (1 when a
    // key variant is set); the seven sub-steps of ST_ENTRANCE.
    static s32 StartKeyEntrance(Player* player);
    static s32 EntranceStep0(Player* player);
    static s32 EntranceStep1(Player* player);
    static s32 EntranceStep2(Player* player);
    static s32 EntranceStep3(Player* player);
    static s32 EntranceStep4(Player* player);
    static s32 EntranceStep5(Player* player);
    static s32 EntranceStep6(Player* player);
    // Hints and messages: a hint of kind 1..12 (0 when refused), the course's
    // first-visit message (1 when a talk started), the star-count message (1).
    static s32 RequestHint(Player* player, u32 kind);
    static s32 ShowLevelMessage(Player* player);
    static s32 ShowStarMilestone(Player* player);
    static void StartStarDance(Player* player);
    static s32 CatchStarInWater(Player* player);
    // ST_SPECIAL's entry routines (by the event kind's table entry) and mode
    // routines (by mStep; the 0/1 answer says whether the animation waits).
    static s32 EventEnterWait(Player* player);
    static s32 EventEnterLook(Player* player);
    static s32 EventEnterVoice(Player* player);
    static s32 EventEnterCamera(Player* player);
    static s32 EventEnterCapThrow(Player* player);
    static s32 EventEnterStarAppear(Player* player);
    static s32 EventEnterGrow(Player* player);
    static s32 EventEnterPose(Player* player);
    static s32 EventEnterWalk(Player* player);
    static s32 EventEnterWalkStill(Player* player);
    static s32 EventEnterDrawn(Player* player);
    static s32 EventEnterLand(Player* player);
    static s32 EventEnterByTable(Player* player);
    static s32 EventEnterFall(Player* player);
    static s32 EventEnterTurn(Player* player);
    static s32 EventEnterFace(Player* player);
    static s32 EventEnterClearForms(Player* player);
    static s32 EventMode0(Player* player);
    static s32 EventMode1(Player* player);
    static s32 EventWaterFloat(Player* player);
    static s32 EventMode4(Player* player);
    static s32 EventMode7(Player* player);
    static s32 EventMode10(Player* player);
    static s32 EventMode11(Player* player);
    static s32 EventMode12(Player* player);
    static s32 EventMode13(Player* player);
    static s32 EventMode14(Player* player);
    static s32 EventMode15(Player* player);
    static s32 EventMode16(Player* player);
    static s32 EventMode17(Player* player);
    static s32 EventMode18(Player* player);
    static s32 EventMode20(Player* player);
    static s32 EventMode21(Player* player);
    static s32 EventMode24(Player* player);
    static s32 EventMode25(Player* player);
    static s32 EventMode26(Player* player);
    static s32 EventModeDefault(Player* player);
    static void EndEventSequence(Player* player);
    // The mode routine of a mode 0..26 for ST_SPECIAL's frame (its answer
    // decides whether the animation advances; 0 for a mode without one) and
    // the water float of modes 3 and 6.
    static s32 RunSpecialMode(Player* player, u8 mode);
    static void SpecialWaterFloat(Player* player);
    static s32 LookAtEventPoint(Player* player);

    // Control and the small state tests other actors use.
    static bool HasControl(const Player* player);
    static bool IsSpecial(const Player* player);
    static bool IsDeadInPit(const Player* player);
    static bool CanStartCapEvent(const Player* player);
    static bool IsCeilingHanging(const Player* player);
    static s32 RequestState60(Player* player);
    static s32 RequestWalk(Player* player);
    static s32 RequestPose(Player* player);
    static s32 PlayReactAnim(Player* player);
    static void DinnetFlamePuff(Player* player);
    // Looking: the look key's toggle, the look-up warp (1 when it asked for the
    // level), the look angles; the head turned to mEventPoint (1 on arrival);
    // the talk's look-at point (1 when taken).
    static s32 LookUpWarp(Player* player);
    static void UpdateLookAngles(Player* player);
    static s32 TurnHeadToPoint(Player* player, const Vec3* point);
    static s32 SetTalkLookPoint(Player* player, const Vec3* point);
    // The climbing node (1 when grabbed), its time-out; the shell ride.
    static s32 AttachToNode(Player* player, ClimbNode* node);
    static s32 ClimbTimeout(Player* player);
    static s32 StartShellRide(Player* player, dActor_c* target);
    static void EndShellRide(Player* player);
    static void LeanOnShell(Player* player, u16 target_yaw);
    // The ceiling above a hanging player (its height, or kNoHeight); all
    // speeds and gravity 0.
    static s32 ProbeHangCeiling(Player* player);
    static void ClearSpeeds(Player* player);

    // ---- Fields of the entrances, events, character change, flight and looking ----

    // The entrance finished (the capless head is mCapLost, the walk's second
    // target's turn mRollTarget).
    u8 mEntranceDone;
    // The level's teleport point (1-based; a deferred warp keeps its kind here).
    u8 mTeleportId;
    // The camera refused the look toggle's first step.
    u8 mLookRefused;

    // ---- The ending flight ----

    // By phase (mPhase 0..2): the drop-in, the run (1 when it ended this
    // frame, the flight then runs at once) and the flight along the ending
    // path; the Main of ST_SCRIPTED_FLIGHT runs RunEndingPhase (1).
    static s32 RunEndingPhase(Player* player);
    static s32 EndingDropIn(Player* player);
    static s32 EndingRun(Player* player);
    static s32 EndingFly(Player* player);
    static void NextEndingPhase(Player* player);
    // The path follower: a clamped cubic B-spline through the path's control
    // points. SplineWeights gives the four basis weights of mSplineT under
    // mSplineCase; SplineStep the point of the frame and the advance (1 when
    // the path has ended).
    static void StartSpline(Player* player);
    static void SplineWeights(const Player* player, fx32 w[4]);
    static s32 SplineStep(Player* player, Vec3* point);
    // The wing trails at the body's back joint, plus an offset turned by the facing.
    static void KeepWingTrails(Player* player, const Vec3& offset);
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Player, mCarrier) == sizeof(dActor_c), "the Player's own fields follow the dActor_c part");
static_assert(offsetof(Player, mJumped) % 2 == 0 && offsetof(Player, mBodyCylOn) == offsetof(Player, mJumped) + 1,
              "ChangeState stores mJumped and mBodyCylOn as one halfword");
static_assert(offsetof(Player, mWallCheck) % 4 == 0 && offsetof(Player, mHoldMatrix) % 4 == 0);
#pragma GCC diagnostic pop
static_assert(sizeof(Player) <= kPlayerBlockBytes, "the Player fits the host's 2048-byte block");
static_assert(alignof(Player) == 4);
static_assert(sizeof(ShadowModel) >= 7 * 4, "the staff roll clears three shadow words from the fifth");

#include "src/player/player_entries.h"
