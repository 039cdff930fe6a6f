// mods/editor: the editor channel. An external level editor connects over TCP
// to 127.0.0.1:7355, proves itself with the token this process wrote at start
// (exactly "auth <64 hexadecimal digits>" within 3 seconds, nothing else runs before it), and sends one command a line:
// list, move, turn, respawn, spawn and remove objects, swap the sky, warp. A
// thread of its own accepts clients, seats the first that proves itself (one
// editor at a time: a newcomer never holds the seat before its auth line, and
// one that comes while an editor is seated is closed with one line), closes a
// seated editor that stays silent past its idle deadline, cuts lines and
// queues parsed commands; the game thread runs them once a frame (editor_channel_pump) and
// sends the replies. Calls the platform layer (TCP sockets, random bytes,
// files), the sky swap (mods/editor_sky), the game's actor list, player table,
// level words and debug spawn.
//
// Start: editor_channel_start once, before the frame loop, when
// VORNAX_EDITOR_CHANNEL is a non-zero number; VORNAX_EDITOR_PORT moves the
// port for a run. Stop: the channel thread is detached and ends with the
// process. State: the queue, the output buffer, the client and the drop flag
// under one mutex (shared by the channel thread and the game thread); the
// channel-on flag, set once at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hosting/types.h"

inline constexpr u16 kEditorPort = 7355;  // the default
// This run's port: VORNAX_EDITOR_PORT (1 to 65535), else 7355; a value that is
// no port is said in one line and the default is kept.
u16 editor_channel_port();
// A whole decimal number from the editor's switch `name`, in lo..hi; unset or
// empty gives `fallback`, anything else is said in one line ("[editor] NAME=V
// is not WHAT lo..hi; using FALLBACK") and gives `fallback`.
long editor_switch_number(const char* name, long lo, long hi, long fallback, const char* what);
inline constexpr std::size_t kEditorLineBytes = 512, kEditorQueueCommands = 256, kEditorOutputBytes = 1048576,
                             kEditorSendBytes = 65536, kEditorCommandsPerFrame = 16, kEditorTokenBytes = 32;
inline constexpr int kEditorActorWalk = 8192;
// How long a client has to send its auth line before it is closed.
inline constexpr int kEditorAuthSeconds = 3;
// How long a seated editor may stay silent before it is closed with one line
// and the seat is free again (VORNAX_EDITOR_IDLE_SECONDS moves it for a run);
// an editor that waits on its user sends "ping" now and then.
inline constexpr int kEditorIdleSeconds = 300;
// How many newcomers may wait for their auth line at once; one more is
// closed at once with one line.
inline constexpr std::size_t kEditorNewcomers = 8;

enum EditorCommandKind : s32 {
    kEditorPing,
    kEditorInfo,
    kEditorObjList,
    kEditorObjMove,
    kEditorObjRot,
    kEditorObjRespawn,
    kEditorObjSpawn,
    kEditorObjKill,
    kEditorSkySet,
    kEditorWarp,
    kEditorReplyText,
};

// One queued command.
struct EditorCommand {
    s32 kind;
    s32 sky;
    u64 object;  // the address as the client wrote it
    s32 x, y, z;
    s32 rx, ry, rz;
    bool ry_given;
    u32 actor_id;
    u32 param;
    s32 level;
    s32 entrance;
    const char* reply;  // a fixed message
};

void editor_channel_start();
void editor_channel_pump();

// Parses one line (CR, tabs and spaces separate tokens) into a command; false
// for a line without tokens.
bool editor_parse_command(std::string_view line, EditorCommand* out);
// Runs one command on the game thread and appends its reply to `out`; false
// when the reply would pass the output's bound (what did not fit is left out).
bool editor_execute(const EditorCommand& command, std::string& out, std::size_t bound);

// The token file: 32 random bytes as 64 lower-case hexadecimal digits, mode
// 0600, in $XDG_RUNTIME_DIR/vornax/ (else the user's data folder), a folder of
// mode 0700, named editor-channel[-<instance>].token on port 7355 and
// editor-channel[-<instance>]-<port>.token on any other, one per port. Written at start once the port is this process's, so a copy of
// the program that cannot listen leaves the live channel's token alone; false
// when it could not be (the text says why).
std::string editor_token_path(u16 port);
bool editor_token_write(u16 port, std::string* token, std::string* why);
// Whether the first line is exactly "auth", one blank and 64 hexadecimal
// digits (a CR before its LF is the line's end).
bool editor_auth_line_well_formed(std::string_view line);
// Whether `given` is the token, in time that does not depend on where it differs.
bool editor_token_matches(std::string_view given, std::string_view token);
// Whether a line looks like the start of an HTTP request (a method word or a
// header line).
bool editor_line_looks_like_http(std::string_view line);

// What the channel has done: connections served and refused, commands
// queued, dropped because 256 were waiting, and run.
struct EditorChannelCounts {
    u64 clients;
    u64 refused;
    u64 queued;
    u64 dropped;
    u64 commands;
};
EditorChannelCounts editor_channel_counts();
bool editor_channel_on();
