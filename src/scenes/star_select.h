// The star select scene (scene 4): between entering a course and playing it.
// The upper screen shows the course's stars, the lower one the star numbers,
// the face, lives, coin record and total; the player picks an open star (or,
// as character 3, one of the unlocked characters), the choice becomes the act
// the level boot reads and the scene asks for the level (scene 3). Secret
// courses (above 14) show no stars: a confirm starts act 1.
//
// Start: the scene's InitResources. State: the scene record; the game words
// it reads and writes are the game's own, in the console image. The
// scene's tables (icon layout, cursor table, divisors, sprites) come by key
// from the game's data (starsel_scene_data).
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "hosting/units/scene_unit.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/models/model.h"

inline constexpr int kStarSlots = 7;
inline constexpr u16 kStarSelectScene = 4;

// The game words the star select reads and writes, where the game keeps them
// (the console image): the current character is the game's current-character
// byte, which the adventure start copies from the save record and the level
// spawns the local player as; the level character is the local player's entry
// of the per-player character table, the body the level spawns it with; the
// control mode (0-2) is the local player's control-mode byte. (The act the
// level boot reads is the pending act of game_level_words; the character-swap
// byte is the Player's queued swap, game_queued_swap.)
u8 starsel_current_character();
// The level the star select leads into, whose course it shows: the level the
// change that asked for it has pending (the level that runs is still the one
// being left); with none pending, the level that runs.
s8 starsel_level();
void starsel_level_character_set(u8 character);
u8 starsel_control_mode();
// The scene's tables, by key from the game's data (star_select.*): the icon
// start and step tables (x, y, sprite index; by the unlocked count), the
// all-unlocked cursor table, the 3D view (field-of-view sine and cosine; eye,
// up and target vectors), the three digit divisors, the sub screen's backdrop
// colour and the sprite definitions; false when the game's data has none of
// them. Null fields are absent (src/scenes/star_select_data.cpp).
struct StarSelSprites {
    const P32<const void>* faces;         // 4, by character: the face on the character row
    const P32<const void>* smallFaces;    // 4, by character: the face beside the lives
    const P32<const void>* digits;        // 10
    const P32<const void>* numbers;       // 7: the slot numbers
    const void* frame[2];                 // an open slot's frame; the selected one's
    const void* pointer;
    const void* arrow[2];                 // main courses; other courses
    const void* cross;
    const void* coin;
    const void* star;
    const P32<const void>* pictures;      // 3, by character: the icons' pictures
    const P32<const void>* iconSprites;   // by icon sprite index
    u32 iconSpriteCount;
};
struct StarSelData {
    const u8* iconStart[3];  // x, y, sprite: 5 entries each, by unlocked count
    const s8* iconStep[2];   // x, y steps: 5 entries each
    const u8* cursorCharacters;  // 3 entries
    const s32* fov;              // sine, cosine
    const s32* camera;           // 9 words: eye, up, target
    const u16* divisors;         // 3
    const u16* subBackdrop;      // the sub screen's first BG colour for main courses
    StarSelSprites sprites;
};
bool starsel_scene_data(StarSelData* out);

struct dScStarSel_c : dScene_c {
    s32 faceScaleX, faceScaleY;
    s32 swapIconScaleX, swapIconScaleY;
    s32 otherIconsScale;
    Model collectedStarModel;  // file 0x8015
    Model openStarModel;       // file 0x8017
    u16 starRepeatTimer, characterRepeatTimer;
    s16 arrowIdleTimer, arrowOffset, arrowVelocity, arrowRestVelocity;
    u16 faceSpin, iconBounceAngle;
    u8 starCount, selected, characterAtEntry;
    u8 wobbleTimer, iconBounceTimer, exitCountdown;
    u8 starX[kStarSlots];
    u8 digits[3];
    u8 iconX[3], iconY[3], iconSprite[3], rowY;
    u8 unlockedCount, selectableMask;
    u8 chosenCharacter;  // 0xFF none, 3 none of the icons
    u8 cursorRow;        // 0 stars, 1 character icons, 2 enter as the current character
    u8 characterCursor;
    u8 inputPhase;       // 0 waiting, 1 first key seen, 2 keys
    u8 arrowState, faceStep;
    u8 choice;           // 0 none, 1 a star, 2 a character
    u8 iconToggle;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // Destroys the two models, then the process base.
    void Destroy();
};

// The open slots of a course: how many are shown, which can be chosen, the
// preselected one and their x positions on the lower screen.
struct StarSlotLayout {
    u8 count;
    u8 mask;
    u8 selected;
    u8 x[kStarSlots];
};
StarSlotLayout starsel_slot_layout(int course);

// Its own slots count into the run's star-select counters (its set-up answers
// 1 whatever it did); VORNAX_SCENE_SLOT9 starting with zero puts the counted
// no-op in slot 9; the record is cleared past the scene base and its two
// models are constructed.
struct dScStarSel_c_scene_row : SceneRow {
    using cls = dScStarSel_c;
    static constexpr int id = kStarSelectScene;
    static constexpr const char* table_key = "scenes.tables.star_select";
    static constexpr const char* scene_name = "SCENE_STAR_SELECT";
    static constexpr bool sublevel = true;
    static constexpr int module = 3;
    static constexpr u32 clear_from = sizeof(dScene_c);
    using members = Members<&dScStarSel_c::collectedStarModel, &dScStarSel_c::openStarModel>;
    static constexpr auto census_target = &dScStarSel_c::Destroy;
    static SceneSlotCounters& counters() { return scene_run_counters().starsel; }
    using C = SceneSlotCounters;
    using own = OwnSlots<CountedThen<slot::InitResources, &C::init, &dScStarSel_c::InitResources, 1>,
                         Counted<slot::CleanupResources, &C::cleanup, &dScStarSel_c::CleanupResources>,
                         Counted<slot::Behavior, &C::behavior, &dScStarSel_c::Behavior>,
                         UnlessSwitchZero<kSceneSlot9Switch, CountedReturns<slot::Render, &C::render_noop, 1>,
                                          Counted<slot::Render, &C::render, &dScStarSel_c::Render>>>;
};

// The start's display: archives, music, both engines' banks and modes, the
// models, the backdrop, the sprites and the face of the current character.
void starsel_display_setup(dScStarSel_c* self, int course);
// The texts once the selection is known (no text layer past course 20), and
// the layer bytes written into both display controls (the sub engine's
// sprites only).
void starsel_texts(dScStarSel_c* self, int course);
void starsel_layers_shown();

// The course name (message course + 406; for main courses message 654 under
// it) and the selected star's name (message 436 + 7 x course + slot) in the
// upper screen's text layer.
void StarSel_DrawCourseName(int course);
void StarSel_DrawStarName(int slot);

// Three digit bytes of a value by the scene's divisors; leading zeros are
// 0xFF (not drawn) except the last digit.
void StarSel_SplitDigits(dScStarSel_c* self, u32 value);
// The counters of the lower screen: lives beside the face of the character
// at entry, the total of stars, the course's coin record.
void StarSel_DrawLives(dScStarSel_c* self, bool main_course);
void StarSel_DrawTotalStars(dScStarSel_c* self, bool main_course);
void StarSel_DrawCoinRecord(dScStarSel_c* self, int course);

// The character the character cursor stands on, and back: with all four
// unlocked through the scene's cursor table, with two or three the k-th
// unlocked one among 0-2, else 0.
int StarSel_CharacterAtCursor(const dScStarSel_c* self, int cursor);
int StarSel_CursorOfCharacter(const dScStarSel_c* self, int character);
// The touches of the character row and the held Left and Right of the
// character cursor.
void StarSel_TouchAndCharacterKeys(dScStarSel_c* self);
