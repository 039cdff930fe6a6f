// The session hand-off from the front end, quitting to the title and the
// relaunch of the program.
//
// The front end hands the player's choice to the game through environment
// variables of this process (session_env_reset); the shared save of an online
// session is restored before the world boots (shared_save_restore); a return
// to the title starts a fresh copy of the program at its front door and ends
// this one (quit_to_title, relaunch_self); the debug menu's versus relaunch
// carries the online session over (relaunch_vs).
//
// Start: none. Stop: none. No registers are hooked. State: the ending flag and
// request frame of quit_to_title (quit_to_title.cpp), the last relaunch error
// (relaunch.cpp) and the kind of boot handed off (session_env.cpp); all
// process-wide, main thread only.
#pragma once

#include <map>
#include <string>

#include "hosting/types.h"

// ---- Environment contracts ----

// The 29 session variables every hand-off clears, in order.
extern const char* const kSessionVariables[29];
// The 23 switches both relaunches clear.
extern const char* const kRelaunchSwitches[23];

// What the lobby client arranged for an online session (the fields read here).
struct LobbySession {
    std::string role;            // "parent" or "child"
    std::string room_code;
    std::string relay;           // the relay the lobby named
    std::string player_names;
    std::string shared_save;     // 136 hexadecimal digits
    std::string own_relay;       // the lobby's own relay address
    bool use_own_relay = false;
    std::string player_palettes;
    std::string player_characters;
    std::string session_key;     // 64 hexadecimal digits: the key of the session's datagrams
    int player_count = 0;
    int own_slot = 0;
    bool valid = false;
};

// Clears the session variables and sets the local palettes; kind 1 hands off a
// local game (the chosen save file), anything else the lobby's online session.
void session_env_reset(int boot_kind);
// The online session's variables (name -> value, an empty value removes it).
// Throws std::invalid_argument "Invalid online startup plan" when the plan is
// not valid, the slot is above 2 or the character above 3, and "Invalid shared
// save" when the plan's shared save does not decode.
std::map<std::string, std::string> session_env_from_lobby(const LobbySession& session, int save_slot, int character,
                                                          unsigned long pid);
// The kind the last hand-off was: 0 none yet, 1 local, 2 online.
int session_boot_kind();

// ---- Shared save ----

// Restores the shared save of an online session before the world boots; false
// when it is invalid (the start-up error report is then already written).
bool shared_save_restore();
// Decodes and checks a shared-save text into 68 bytes; false when refused.
bool shared_save_decode(const char* text, u8 out[68]);

// ---- Save-slot summary ----

// The single-slot check the front end's save list and shared-save export
// judge by; the summary is the menu's own (frontend/menu/menu_state.h).
struct SaveSlotSummary;
void save_slot_summary(SaveSlotSummary* out, const u8* image, std::size_t image_size, int slot);

// ---- Quit and relaunch ----

// Called every frame: answers the game's request for the title by ending this
// process once the fade covers (or 90 frames passed) and starting its
// successor. 1 once the process is ending, else 0.
int quit_to_title(int frame);
// Starts a new copy of the program: at scene `scene` (0 or above, dual screen),
// else at level `level` (0 or above), else at its front door. 1 when started.
int relaunch_self(int scene, int level);
// Starts a new copy for a versus match on map (map & 3), carrying the session.
int relaunch_vs(int map);
// The system's error code of the last failed relaunch.
unsigned long relaunch_last_error();
// Test hook: the program the relaunches start instead of this one (null: this one).
void relaunch_program_override_for_test(const char* path);
