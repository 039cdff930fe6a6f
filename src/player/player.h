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
    s32 InitResources();
    void LoadResources();
    // The cap model of a character the player borrows (not its own), taken
    // once while the player holds its resources.
    void LoadCapModel(u8 character);
    // The body cylinder: radius 40.0, height 150.0, at the body, with the
    // player's kind flags and the attack kinds it answers.
    void InitBodyCollider();
    // Slot 3: gives back exactly what loading took. 1.
    s32 CleanupResources();
    // Slot 6: one frame of the state machine. Always 1.
    s32 Behavior();
    void UpdateBoneMatrices();

    // The current character (the parameter word after InitResources).
    u8 CurrentCharacter() const { return static_cast<u8>(param); }
    // A character index fit for a four-column table: 0 for anything above 3.
    static u8 CharacterColumn(u32 character);

    // ---- State machine ----

    // 0 when the change is refused; else the new state's Init result (1 with
    // no Init).
    s32 ChangeState(State* next);
    s32 ChangeState(PlayerStateId next);
    bool IsInState(const State* state) const { return mCurrentState.get() == state; }
    bool IsInState(PlayerStateId state) const;
    bool WasInState(PlayerStateId state) const;
    // When the player is under no control (1): control returns and flag 0x4
    // of the body cylinder's flags word is cleared.
    void ClearNoControl();
    // Advances the body animation of the current character.
    void AdvanceAnim();

    // Sets, or with a null record clears, the animation override of one node
    // of a model: the node then follows `record` (a bone animation file) at
    // whole frame `frame`. A node the model file lacks takes nothing.
    static void SetMaterialTexturePair(Model* model, u32 node, void* record, u32 frame);
    // The hand pose of the end of frame: body node 8's override is cleared
    // and, while the hands hold something and none of the animations with a
    // hold pose of their own plays, set to the body's own animation file and
    // frame (1, else 0).
    s32 UpdateHandTexture();

    // ---- Helpers of the action states (one section per group below) ----

    // Hints, entrances and events.
    s32 UpdateHint();
    void CheckWarp();
    // Forms and songs.
    void EndMouthPower();
    // The mouth power: the other forms end, 600 frames, its song and hint.
    void StartMouthPower();
    // The flight form (Pello only outside versus play): the giant form ends,
    // 1800 frames, its song and, with `hint`, the flight hint; 0 when refused.
    s32 StartFlightForm(bool hint);
    // The alternate (float) form: the other forms end, 600 frames, its song
    // and hint, and the player floats (ST_FLOAT).
    void StartAltForm();
    void EndFlightForm();
    void EndTextureForm();
    void EndExtraBodyForm();
    void EndGiantForm();
    void StartSpawnCharacterChange();
    void UpdateCharacterChange();
    // Dinnet's mouth.
    s32 CheckMouthContents();
    void UpdateSwallow();
    void UpdateDinnetTrail();
    // Looking.
    void UpdateLookToggle();
    // Movement, floors, walls and water.
    void UpdatePosition();
    void UpdateBgResponse();
    void KeepRipple(fx32 speed);
    // Models and animation.
    void UpdateScaleBounce();
    void PlaceModels();
    void AdjustBodyNodes();
    void PoseDinnetHead();
    // Entrances: picks the entrance of the entry kind and enters ST_ENTRANCE.
    void StartEntrance(u8 entry_kind);

    // ---- Animation and per-character tables ----

    // Changes the body animation to animation number `anim` (the same number
    // for every character; flags 0 loops, kAnimHold plays once; speed in frames
    // a tick, 4096 one): the same number runs on with the new mode and speed,
    // another restarts from `start_frame`. Versus play refuses the numbers
    // outside 17..113 (mStateFlags 0x80). The texture sequence follows.
    void SetAnim(s32 anim, u32 flags, fx32 speed, u32 start_frame);
    // Whether the body model plays the current character's file of `anim`.
    bool IsPlayingAnim(s32 anim) const;
    // The body-part variant 0..10: 0-3 the characters, 4-6 their capless
    // variants, 7 Dinnet's second head, 8/9 the alternate and extra forms and
    // 9/10 their variants; with `use_stored` from the copies the drawing uses.
    u32 GetBodyModelIndex(u32 character, bool use_stored);
    // The entry of mBodyModels that draws a character: 4 while the extra body
    // form is on (its stored copy with `use_stored`), else the character.
    u32 BodyModelIndex(u32 character, bool use_stored) const;
    // The versus animation rows 17..113 of all four characters, taken and given
    // back (one reference each).
    void LoadVersusAnims();
    void ReleaseVersusAnims();
    // The sign posts' animations 0..3 (standing, walking, two readings).
    bool IsPlayingSignAnim(u32 n) const;
    void SetSignAnim(u32 n, u32 flags, fx32 speed, u32 start_frame);
    // Rounded Fix12 products with the current character's factors.
    fx32 ScaleByCharacter(fx32 value) const;
    void SetVertSpeedByCharacter(fx32 speed);
    fx32 ScaleBySwimFactor(fx32 value) const;
    // +1.5 near the water surface, else twice the character's sink rate down.
    fx32 GetBuoyancySpeed() const;
    // value x the driving pad's stick magnitude, never below `minimum`.
    static fx32 ScaleByStick(fx32 value, fx32 minimum);
    // Dinnet 90%, Garro a quarter, the others and the giant form unchanged.
    fx32 ScaleDownForCharacter(fx32 value) const;

    // ---- The game framework's action helpers ----

    // Buttons 0xC03 or a stick of 512 or more: voice 46 and 1; airborne:
    // ST_FALL and 2; else 0 (the idle states' input check).
    s32 WaitForInput();
    // Dinnet's sleep bubble burst, and the breathing of his sleep model.
    void Char3Burst();
    void Char3ScaleStep();
    // The walking lean (mLean from the turn, mLeanPitch from the speed) and
    // the lean from the stick.
    void LeanFromSpeed(u16 target_yaw);
    void TiltFromStick();
    // After the body animation: the lean on bone 8, the head look on bone 15,
    // the rest translations and the root motion into the position.
    void ApplyBodyPose();
    // Brusk swinging a held player: five quarter turns of the stick one way
    // enter ST_SWINGPLAYER (1).
    s32 DetectStickSpin();
    // The flight steering: pitch, yaw and speed from the stick.
    void FlightStep();
    // The speeds of launch i (0..2) from the game's tables, its effect and sound.
    u32 SetLaunchSpeeds(u32 i);
    // The dizzy stars at the head bone; the struggle shortens mTimer.
    void HandEffectStep();
    // The punch combo in the air (mComboStep 0 or 1 becomes 2 or 3), the test
    // of its end frame and the slowing of a punch.
    void ComboStart();
    void ComboCheckEnd();
    bool ComboSpeedStep();
    void PlayCooldownSound();
    // Dinnet's tongue against walls, and the area check at its tip.
    s32 TongueWallCheck();
    void TongueTipAreaCheck();
    // A ROCK_PILLAR ceiling or a SLIDING_BOX wall hurts the player (1).
    static s32 HazardContacts(dBgCh_Actr* checker, Player* player);
    // Two players facing into each other bounce apart (1).
    s32 BumpPlayer(dActor_c* other);
    void CollectStar(dActor_c* star);
    // The nearest edible actor within 50 degrees of the facing and 350.0.
    dActor_c* FindTongueTarget();

    // The struggle points of the frame: one for each of the attack, jump,
    // crouch and run buttons pressed, one for any direction pressed, eight
    // more when the stick turned by a quarter turn or more since the last
    // count.
    u32 StruggleCount();

    // ---- Health and damage ----

    // Whether a hit can land: no invincibility, giant form, character change,
    // texture form, hurt reaction or scripted control.
    bool CanBeHurt();
    // The common hurt entry of enemies and hazards: `damage` whole units 0..3
    // from `source`, pushed at `knock_back` (scaled by the character's
    // knock-back share when `scale` is 1), `kind` 0 plain or special reaction
    // kind - 1, `effects` the hit sparks. 0 when refused, else 1.
    // Another player's attack (flags as its cylinder gave them): hurt by one
    // unit, then knocked back by the characters' table; 0 when it cannot hurt.
    s32 ReactToPlayerAttack(Player* attacker, u32 flags);
    s32 Hurt(const Vec3* source, u32 damage, fx32 knock_back, u32 scale, u32 kind, u32 effects);
    // Takes `amount` (8.8) from the health, first dropping what the hands hold
    // when `drop_held`; 1 when the player has just died, else 0.
    s32 ApplyDamage(s32 amount, u32 drop_held);
    // Adds `amount` (8.8, negative to take) to the health word; refused (1,
    // the word unchanged) in the two death states; else Player_AddHealth's answer.
    s32 Heal(s32 amount);
    // Whole health units (the signed high byte).
    s32 GetHealth() const;
    // Fall damage on the landing frame: 0 nothing, 1 a state change was made,
    // 2 the stuck landing took over.
    s32 CheckFallDamage();
    // The crush entry of crushing actors (1), refused off the ground, while
    // crushed or when the player cannot be hurt (0).
    s32 StartCrush(u32 damage);
    // Entries of other actors: the electric shock and the burning run (1), or
    // refused (0).
    s32 StartShock(u32 damage);
    s32 StartBurning();
    // The burn of every fire hazard (flames, jets, burning rocks, fireballs):
    // refused (0) while the player cannot be hurt, while its protective power
    // flag is set, while it is in water or while it is already burning;
    // otherwise the burning run starts (1).
    s32 TryBurnState();
    // One defeat counted in the giant form (a life from the eighth on).
    void AwardChainBonus();
    // The versus penalty: a star dropped from the player's count (1), or none (0).
    s32 DropVsStar();
    // A borrowed character's form is lost on a hit: back to the own character
    // with the cap flying off.
    void LoseCapOnHit();
    // What the hands hold is let go (Release) or dropped (Drop): 1, or 0 when
    // nothing is held.
    s32 ReleaseHeldActor();
    s32 DropHeldActor();
    // Scripted control on: mIsNoControl and body cylinder flag 0x4.
    void SetNoControl();
    // Built with the other groups (stand-ins until then): the stuck-in-the-
    // ground landing (1 when it took over), the squash-and-stretch of kind
    // `kind`, letting go of what is held for a change (kind 0 into another's
    // hold), the air under water (1 when it took over), the water camera's
    // depth and the step effects of the frame.
    s32 TryStuckLanding();
    void StartScaleBounce(u32 kind);
    void ReleaseHeldForChange(u32 kind);
    s32 UpdateAir();
    void UpdateDepthCamera();
    void RunEffects();

    // ---- Links to other actors ----

    // The actor a link names while it lives (found by its unique id), else null.
    template <class T> static T* LiveLink(T* linked, u32 id) {
        return linked && dActor_c::FindWithUniqueId(id) == linked ? linked : nullptr;
    }
    static u32 LinkId(const dActor_c* actor) { return actor ? actor->serialId : 0; }
    // The links with their ids set or cleared together.
    void LinkGrabber(dActor_c* grabber);
    void LinkCarrier(Player* carrier);
    void LinkCarried(dActor_c* carried);
    void LinkActing(dActor_c* acting);
    // The carried actor let go as a hit lets it go (a carried Player is
    // thrown off).
    void LetGoOfCarried();

    // ---- Ground actions, slides and attacks ----

    // Attack pressed while crouching: the giant form's kick, the crouch kick
    // below 10.0 (scaled), the slide kick above (1 when it started one).
    s32 TryCrouchAttack();
    // Something within 150.0 above the feet: the player cannot stand up.
    bool IsCeilingLow();
    // The punch of mComboStep (the kick with jump held); the attack
    // cylinder of kind 0..3 inside its frame window; the answer to a punch
    // that hit.
    void StartPunchStep();
    void UpdateAttackWindow(u32 kind);
    void OnPunchHit();
    // A punch between two players (1 when it landed) and the hit spark at a
    // point.
    s32 PunchPlayer(dActor_c* victim);
    void HitSpark(const Vec3* point);
    // The actor that owns the floor under (the wall before) the player is
    // told it was pounded (pushed).
    void PoundActorBelow();
    void PushWallActor();
    // In a versus match the players on poles within 300.0 fall off.
    void ShakePlayersOffPoles();
    // A slide meeting a wall on a floor too steep bounces off it.
    void BounceOffWall();
    // A held CRAZED_CRATE starts the crate ride (1).
    s32 CheckCrateRide(dActor_c* held);
    // The slides' steering in the air.
    void SlideAirSteer();
    // The slide's speed keep (over 4096) and pull by slope class.
    static s32 SlopeKeepFactor(s32 slope_class);
    static fx32 SlopePull(s32 slope_class);
    // Built with the other groups (stand-ins until then): the crate ride's
    // bounce of a count, the dust of a stuck landing.
    void CrateBounce(u32 count);
    void SpawnImpactDust();
    // While moving, the two lean angles ease toward the driving pad's stick.
    void LeanWithStick();

    // ---- Hurt, death and held states ----

    // The held player thrown off its holder (1), refused unless in ST_CARRIED.
    s32 ThrowOffHeld();
    // The knock-back's slowing on the ground (the dizzy stars are
    // HandEffectStep).
    void DecelerateAfterHurt();
    // The crushed state's probes: room above the reference height in whole
    // units (at most 160, -64 with nothing above), a floor near (1), and the
    // ground under the crushed player (1 when it left for ST_FALL).
    s32 CeilingClearance(fx32 height);
    s32 SnapToNearFloor();
    s32 CrushedGround();

    // ---- The surface probe and the floor responses ----

    // The frame's floor, water and harmful-volume probes (also run alone by
    // scripted actions).
    void ProbeSurfaces();
    // The floor fields from a floor polygon.
    void ReadFloorAttributes(const dBgPi* polygon);
    // The floor snap of the walking states: whether it held the player.
    bool SnapToFloor();
    // The actor background check with the options of the state; the contacts.
    void RunBgCheck(bool snapped);
    // Walking states: 1 on the ground, or put on mGroundY from the air when it
    // is close enough below; else 0.
    s32 StickToFloor();
    // The floor is too steep for its slope class (sets mStateFlags 0x1).
    bool IsOnTooSteepFloor();
    // The water entry: 1 when the player entered water.
    s32 CheckWaterEntry(s32 water_y);
    // Knocked down (ST_STAGGER) or, with mode 0, hurt by three units first
    // (ST_DEAD_HIT when that empties the health); 0 when it cannot be hurt.
    s32 HurtAndKnockDown(u8 mode);
    // Eaten: the death of kind 6 with the eater kept (1), or refused (0).
    s32 EatenBy(dActor_c* eater);
    void UpdateFloorMusic();
    void ApplySpecialFloor();
    void ApplyDisplacementFloor();
    // Within 256.0 of a death-plane floor: HitDeathPlane (its answer), else 0.
    s32 CheckDeathPlane();
    // The death plane's step: the death by falling (Die kind 1), allowed to
    // replace ST_SPECIAL while the player is under no control.
    s32 HitDeathPlane();
    void CheckFallOut();
    s32 CheckSqueeze();
    // A vertical line at the player's x and z: the hit height into *hit_y
    // (kNoHeight on a miss), its owner into mTalkActor, the owner's crush kind.
    s32 ProbeCrushMark(fx32 from_y, fx32 to_y, fx32* hit_y);
    void UpdateSinkingSand();
    void UpdateHarmfulVolume();
    void UpdateGarroWaterRun();
    void UpdateGarroSinkGrace();

    // ---- Currents, slopes, walls and ceilings ----

    // The floor current of floor kind 11 along the floor's path, and its
    // particle held upstream; the path currents of other floors.
    void ApplyFloorCurrent();
    void KeepCurrentParticle(const Vec3& direction);
    void ApplyPathCurrent(bool check_control);
    // The slope class the slide helpers use (a crawl on a gentle ordinary
    // floor counts as class 2).
    s32 EffectiveSlopeClass() const;
    // value x 0.35 on class 3, x 0.1 on classes 4 and 5, else unchanged.
    fx32 ScaleBySlipperiness(fx32 value) const;
    bool FacesDownhill() const;
    // The sliding states' motion: 1 while still sliding.
    s32 SlideOnSlope(fx32 min_speed);
    // The floor's pitch along the facing turned by yaw_offset.
    s32 FloorPitchAlong(u16 yaw_offset);
    // A vertical polygon `distance` ahead along the facing at `height` up.
    bool ProbeWallAhead(fx32 distance, fx32 height);
    // The wall response of the background check and its three answers (w the
    // wall's yaw); the bounce back off a wall.
    void OnWallContact();
    s32 WallBump(u16 w);
    void BumpWall(u16 w);
    s32 TryWallKickStart(u16 w);
    s32 TryWallPush(u16 w);
    // The ceiling-hang probe of a rising jump.
    void CheckCeilingHang();
    // The hanging states' helpers: letting go of a ledge, the wall behind, a
    // line that hits a live actor's mesh.
    s32 DropFromLedge();
    bool ProbeWallBehind();
    bool LineHitsActorMesh(const Vec3* from, const Vec3* to);

    // ---- Jumps ----

    // The jump's preconditions: a floor too steep turns it into ST_SLOPE_HOP,
    // deep sand into ST_PULL_FREE (1 when the state changed).
    s32 TrySlopeHop();
    s32 TryPullFree();
    // The take-off sound and a jump voice of `kind` (0 normal, 2 big).
    void JumpSounds(u32 kind);
    // The landing dust at the feet; dust at a point (put on the ground below
    // it with probe_ground).
    void LandingDust();
    void SpawnDustAt(const Vec3* at, bool probe_ground);
    // Pushed away backwards along yaw (ST_LAUNCHED): 0 when refused.
    s32 StartLaunched(u16 yaw);

    // ---- What the surface probe calls of other groups (stand-ins until then) ----

    void EndAltForm();
    // Stops a running squash-and-stretch sequence.
    void StopScaleBounce();
    // A star or key caught in the air lands in the water with the player (1).
    s32 LandCaughtInWater();
    // The queued character swap, applied.
    bool ApplyQueuedSwap();
    // The hurt flash without damage; letting go of a ledge.
    void HurtFlash();
    void LetGoOfLedge();
    // The landing's sound, its effects and the dust kept while the stick is
    // held.
    void PlayLandSound();
    void LandEffects();
    void KeepDust();

    // ---- Ground movement, movement animations, ledges and the body matrix ----

    // The ground action starts. TryStartWalking: a stick above the threshold
    // walks; else the look request; else TryGroundAction. TryGroundAction (flags
    // bit 0: the crouch button does not block the jump): the slide, dizziness,
    // the tongue again, attack, jump, fall, crouch and spit. 1 when the state
    // changed.
    s32 TryStartWalking(s32 threshold);
    s32 TryGroundAction(u32 flags);
    s32 TryCrouchJump();
    s32 TryGroundAttack();
    s32 CheckMouthHold();
    s32 TryStartDizzy();
    bool MouthHoldsKind6();
    // The first free of the five egg places takes the egg: 1; all taken: 0.
    s32 AddEgg(dActor_c* egg);
    // The stick to the move angle and the forward speed of the walking state
    // (the walk hook may replace the result); 1 when it changed the state.
    s32 UpdateWalkSpeed();
    void StartBraking();
    // The speed approaches the target by the rate; on a floor that pulls (or
    // toward a target) the slope's acceleration follows: 1; else 0.
    s32 MoveToward(fx32 target, fx32 rate);
    void TurnAround();
    static void AngleSpring(s16* angle, s16* speed);
    void ClearSkidLatch();
    s32 BodyFrame() const;
    // The animations of walking and standing, the carrying walk, footsteps, the
    // pose script and the run dust. IdleAnim: 1 when the frame ends there.
    void WalkAnim();
    s32 IdleAnim();
    void MoveAnim(s32 anim);
    void FootstepEffects();
    void ScriptedAnim();
    void RunDust();
    // Ledge grabs from the air and from a fall; FindLedge moves the player onto
    // the ledge it finds (1).
    s32 TryLedgeGrab();
    s32 TryLedgeGrabFromFall();
    s32 FindLedge(fx32 y0, bool backwards);
    bool IsOnLedge() const;
    // A burning floor: ST_BURN_BOUNCE unless the player is protected (1).
    s32 StartBurnBounce();
    // Whether the player is outside the active frames of a punch that faces
    // the actor.
    bool NotPunching(dActor_c* actor);
    // Held by an actor: ST_GRABBED (1), or refused (0).
    s32 EnterGrabbed(dActor_c* holder);
    // In a holder's hand: the player takes the hand's place (1); 0 when it is
    // not held or the holder has no hand.
    s32 FollowHolder();
    // The body, cap and shadow matrices of the frame; the shadow's answer.
    s32 UpdateBodyMatrix();
    void ShadowSize(fx32* height, fx32* radius);
    // A lifting floor under the player: 1 when it changed the state.
    s32 HandleLiftFloor();

    // ---- Climbing, swinging, the tongue, the burn bounce and the jump starts ----

    void ResetTongueBend();
    s32 SwallowCaught(Player* victim);
    void SetClimbCamera();
    void SetClimbCameraLow();
    s32 ReleaseCarried();
    s32 ThrowCarried();
    s32 DropCarriedSoft();
    s32 TongueReach();
    void TongueAnim(u32 k);
    s32 TongueGrab(dActor_c* actor);
    s32 TongueCatchPlayer(Player* victim);
    s32 EnterCaught(Player* catcher);
    s32 SpitOutCaught();
    void SpitCollider();
    s32 ThrowCarriedAhead();
    void EndTongueHold();

    // ---- Helpers of other groups that the ground, climbing and tongue code calls ----

    // Slopes, walls and surfaces.
    bool IsSlippingDownhill();
    s32 StartSlide(u8 how);
    void AccelerateOnSlope();
    void TiltOnSlope(bool by_speed);
    s32 Die(u8 kind);
    // Looking, warps, the pick-up state.
    s32 EnterLookIfAsked();
    s32 EnterPendingWarp();
    s32 StartPickupState(u8 kind, s32 value, bool force);
    // The climbing node.
    void DetachFromNode();
    void ClimbVoice();
    void ClimbSlideSound();
    void ClimbParticles();
    s32 SeparatePlayersOnNode();
    void SpinOnNode();
    // Jumps and the air.
    void AirControl(fx32 accel, fx32 decel);
    s32 TryAirAction();
    void ApplySinkToJump();
    // Carrying, holding and eating.
    void LetGoWithVelocity(fx32 speed, fx32 vertical_speed, u16 angle);
    void DropHeld();
    s32 DropCarried();
    s32 FinishEating();
    s32 HandleTongueHeld();
    void EatPowerFlower();
    void BeginCharacterChange(u8 character, u32 flags);
    // The immediate change (the host's swaps and the versus start): the old
    // character's animation file given back, the change begun quietly, the
    // character made the player's own and current at once with its file, full
    // health, and the new body going on with the old body's motion. Nothing
    // when it already is the current and own character, or
    // for one above 3.
    void ChangeCharacterNow(u8 character);
    bool IsInBlockingState() const;
    bool IsTongueForm() const;

    // ---- Talk, the special state's entries and the state tests ----

    // A talk asked by an actor (1 when the talk started or goes on with it).
    s32 CanGrab(dActor_c* actor, bool from_attack);
    // The talk core: message (an object-message number; StartGrab: a message
    // number), the point to look at (null: ahead), the camera (0 the talk
    // camera, 1 the partner's) and what follows (0 resume, 1 wait for the
    // partner, 2 restore the music first, 3 stay). 0 when refused.
    s32 StartTalk(dActor_c* actor, u32 message, const Vec3* point, u32 camera_mode,
                         u32 end_mode);
    s32 StartGrab(dActor_c* actor, u32 message, const Vec3* point, u32 camera_mode,
                         u32 end_mode);
    // -1 outside the talk; 0 starting, 2 waiting for the partner, 3 leaving
    // after it, else 1.
    s32 GetHoldKind() const;
    s32 ReleaseTalkWait();
    s32 ReleaseTalkWaitAfter(u16 frames);
    s32 IsInStateKeepingTarget();
    // The special state's single kinds (0 when refused) and its end.
    // Whether the player is in the special state with that kind in one of its
    // active modes.
    bool IsSpecialStateKind(u8 kind) const;
    bool IsSpecialKind11();
    s32 EndSpecialKind(u8 kind);
    s32 StartPipeEntry(u8 mode);
    s32 StartWalkToPoint(const Vec3* point);
    s32 StartWalkToPointAtAngle(const Vec3* point, u16 angle);
    s32 StartStandStill();
    s32 StartShortPose(u8 pose);
    s32 StartLevelEnd();
    // Airborne after a jump.
    bool IsHoldFlagSet() const;
    bool IsChangingCharacter() const;
    bool IsReadyForAction() const;
    bool IsWaitingOrTeleporting() const;
    bool IsInLateEntrance() const;
    bool IsAnimAtEnd() const;
    bool IsInState31Step2() const;
    s32 DieInWhirlpool();
    // The body model slot in use (BodyModelIndex).
    u32 BodyModelSlot(u32 character, bool use_stored) const {
        return BodyModelIndex(character, use_stored);
    }
    // The items' forms: the extra body (song 52) and the texture form (song
    // 51), each for 600 frames: 0 when started, 1 when a running character
    // change refuses the extra body.
    s32 StartExtraBodyForm();
    s32 StartTextureForm();
    // A character's body, head and further part drawn as loaded again (the
    // highlight mode off, the saved colour words back) and its body texture
    // animation restarted from its file.
    void RestartBodyMaterials(u8 character);

    // ---- Contacts ----

    // An enemy or object touched the player with attack flags: the hurt with
    // its knock-back, or the player's own hit on it.
    s32 OnActorContact(dActor_c* actor, u32 flags);
    void PlayHitSound(u32 flags);
    void SpawnHitEffects(const Vec3* point);
    void PlayHurtVoice(u32 kind);
    s32 TryGrabPlayer(Player* other, u32 flags);
    s32 OnStompBounce();

    // ---- Powers and the squash ----

    void EndPowerFlower();
    void CheckPowerFlowerStart();
    void EndLargeForm();
    s32 StartInvincibility(bool with_bit);
    void EndInvincibilityMusic();
    void SetSquashKind(u8 kind);
    void UpdateSquash();

    // ---- Carrying and spawns ----

    // The pick-up of an actor that offers itself (actor flag 0x80), refused
    // while the hands hold something: in ST_PUNCH but for the kick, in
    // ST_SWIM and in ST_DIVE (not the heavy pair) it takes the actor (1).
    s32 TryPickUp(dActor_c* actor);
    // The actor taken into the hands and the lifting state that fits it
    // (ST_SWING for the swung tail, ST_CARRY_HEAVY for the heavy pair, else
    // ST_CARRY; a dive and the giant form keep their state).
    void PickUp(dActor_c* actor);
    s32 ReleaseHeld();
    void SpawnEgg();
    s32 DropCap();
    dActor_c* SpawnSoundObject(u32 param);
    // When the current character and the session allow it, the second flag
    // word of the game gains the current player slot's bit (0x8000000 shifted
    // by the slot; a slot above 4 marks nothing).
    void MarkPlayerBit();

    // ---- Carrying, riding, swimming, ledges, poles and the forms ----

    // What the hands hold is thrown (1), or 0 when nothing is held.
    s32 ThrowHeldActor();
    // The carrying walk's target speed (the light or the heavy carry).
    fx32 CarrySpeed(bool heavy) const;
    // The small state tests other actors use.
    bool IsTalkOrSpecialKind() const;
    s32 GetLookState() const;
    bool IsInEntranceState() const;
    // The set-up of a punch's attack cylinder of kind 0..3.
    void SetPunchCylinder(u32 kind);
    // The strokes under water.
    void StartSwimStroke();
    void StartSwimKick();
    void StartSwimAttack();
    void StartSwimTurn();
    void StartSwimIdle();
    void StartSwimHurt();
    // speed along the motion pitch as horizontal and vertical speeds.
    void SplitSwimSpeed(fx32 speed, fx32* horizontal, fx32* vertical) const;
    void SteerSwimYaw();
    void SteerSwimPitch();
    void EaseSwimPitch();
    // The surface, surfacing and the bubbles: 1 when the player stood up.
    s32 SwimSurfaceStep();
    void ClampSwimToSurface();
    void GiantRipple();
    void SplashIntoWater();
    // At least 140.0 under the water surface.
    bool IsUnderWater() const;
    // 0 when the player has left the water.
    s32 RefindWaterSurface();
    // 1 when the player jumps out of the water.
    s32 CheckLeaveWater();
    // Ledges and poles.
    bool MustClimbLedge();
    void StartPoleGrab();
    // The song slots (the local player's calls reach the music).
    void StartFormSong(s32 song);
    void EndFormSong(s32 song);
    void StartStateSong(s32 song);
    void EndStateSong(s32 song);
    // The forms.
    void BecomeGiant();
    void EndAllForms();
    // The giant form's stomps.
    void GiantStompEffects();
    void AddClamped(s32* value, s32 add, s32 limit);

    // ---- Character change, entrances and events, flight, climbing and looking ----

    // The character change: one step of the seven phases (nothing in phase 0),
    // whether one runs, the change of the spawn (the fade-out alone), letting
    // go of the mouth's actors, and the queued swap picked up when an entrance
    // ends (true when the previous state was ST_ENTRANCE).
    bool IsCharacterChangeActive() const;
    void ReleaseMouth();
    // BeginCharacterChange's flags: keep the tongue's target; play no sound.
    static constexpr u32 kChangeKeepTarget = 0x1, kChangeQuiet = 0x2;

    // Entrances: the key entrance of a normal arrival from a key stage (1 when a
    // key variant is set); the seven sub-steps of ST_ENTRANCE.
    s32 StartKeyEntrance();
    s32 EntranceStep0();
    s32 EntranceStep1();
    s32 EntranceStep2();
    s32 EntranceStep3();
    s32 EntranceStep4();
    s32 EntranceStep5();
    s32 EntranceStep6();
    // Hints and messages: a hint of kind 1..12 (0 when refused), the course's
    // first-visit message (1 when a talk started), the star-count message (1).
    s32 RequestHint(u32 kind);
    s32 ShowLevelMessage();
    s32 ShowStarMilestone();
    void StartStarDance();
    s32 CatchStarInWater();
    // ST_SPECIAL's entry routines (by the event kind's table entry) and mode
    // routines (by mStep; the 0/1 answer says whether the animation waits).
    s32 EventEnterWait();
    s32 EventEnterLook();
    s32 EventEnterVoice();
    s32 EventEnterCamera();
    s32 EventEnterCapThrow();
    s32 EventEnterStarAppear();
    s32 EventEnterGrow();
    s32 EventEnterPose();
    s32 EventEnterWalk();
    s32 EventEnterWalkStill();
    s32 EventEnterDrawn();
    s32 EventEnterLand();
    s32 EventEnterByTable();
    s32 EventEnterFall();
    s32 EventEnterTurn();
    s32 EventEnterFace();
    s32 EventEnterClearForms();
    s32 EventMode0();
    s32 EventMode1();
    s32 EventWaterFloat();
    s32 EventMode4();
    s32 EventMode7();
    s32 EventMode10();
    s32 EventMode11();
    s32 EventMode12();
    s32 EventMode13();
    s32 EventMode14();
    s32 EventMode15();
    s32 EventMode16();
    s32 EventMode17();
    s32 EventMode18();
    s32 EventMode20();
    s32 EventMode21();
    s32 EventMode24();
    s32 EventMode25();
    s32 EventMode26();
    s32 EventModeDefault();
    void EndEventSequence();
    // The mode routine of a mode 0..26 for ST_SPECIAL's frame (its answer
    // decides whether the animation advances; 0 for a mode without one) and
    // the water float of modes 3 and 6.
    s32 RunSpecialMode(u8 mode);
    void SpecialWaterFloat();
    s32 LookAtEventPoint();

    // Control and the small state tests other actors use.
    bool HasControl() const;
    bool IsSpecial() const;
    bool IsDeadInPit() const;
    bool CanStartCapEvent() const;
    bool IsCeilingHanging() const;
    s32 RequestState60();
    s32 RequestWalk();
    s32 RequestPose();
    s32 PlayReactAnim();
    void DinnetFlamePuff();
    // Looking: the look key's toggle, the look-up warp (1 when it asked for the
    // level), the look angles; the head turned to mEventPoint (1 on arrival);
    // the talk's look-at point (1 when taken).
    s32 LookUpWarp();
    void UpdateLookAngles();
    s32 TurnHeadToPoint(const Vec3* point);
    s32 SetTalkLookPoint(const Vec3* point);
    // The climbing node (1 when grabbed), its time-out; the shell ride.
    s32 AttachToNode(ClimbNode* node);
    s32 ClimbTimeout();
    s32 StartShellRide(dActor_c* target);
    void EndShellRide();
    void LeanOnShell(u16 target_yaw);
    // The ceiling above a hanging player (its height, or kNoHeight); all
    // speeds and gravity 0.
    s32 ProbeHangCeiling();
    void ClearSpeeds();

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
    s32 RunEndingPhase();
    s32 EndingDropIn();
    s32 EndingRun();
    s32 EndingFly();
    void NextEndingPhase();
    // The path follower: a clamped cubic B-spline through the path's control
    // points. SplineWeights gives the four basis weights of mSplineT under
    // mSplineCase; SplineStep the point of the frame and the advance (1 when
    // the path has ended).
    void StartSpline();
    void SplineWeights(fx32 w[4]) const;
    s32 SplineStep(Vec3* point);
    // The wing trails at the body's back joint, plus an offset turned by the facing.
    void KeepWingTrails(const Vec3& offset);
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
