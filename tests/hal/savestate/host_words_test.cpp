// The words that lived in host memory as native pointers travel with the world:
// the live scene and its kill request, the level's captured collision image,
// the font's words, the title's open message file, the inter-processor FIFOs
// and the quarantine's frozen set come back as they were at F8 after F9, from
// the slot and, in a later process, from the disk state.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>

#include "hal/ipc/boot2_ipc.h"
#include "hal/level/level_boot.h"
#include "hal/level/level_change.h"
#include "hal/level/scene_boot.h"
#include "hal/savestate/savestate.h"
#include "host/frame/frame_pass.h"
#include "host/frame/input/host_input.h"
#include "host/startup/startup.h"
#include "host/startup/startup_state.h"
#include "hosting/actors/quarantine.h"
#include "hosting/seats/stage_services.h"
#include "platform/env.h"
#include "platform/keycodes.h"
#include "qvo/io/io.h"
#include "render/input/host_key.h"
#include "src/collision/bgw.h"
#include "src/framework/fbase.h"
#include "src/framework/scene_services.h"
#include "src/title/files2d.h"
#include "src/twod/file_loads.h"
#include "tests/hal/savestate/world.h"
#include "tests/support/fresh_process.h"

namespace savestate_host_words {
namespace {

constexpr int kSaveKey = 0x77, kLoadKey = 0x78;
// Where the test's game objects sit in the arena (past the world's own).
constexpr std::size_t kMessagesAt = 0x20000, kFontAt = 0x30000, kSceneAt = 0x40000, kColliderAt = 0x50000,
                      kKclAt = 0x60000, kActorAt = 0x70000, kOtherActorAt = 0x70100;
constexpr PxiWord kFirstWord = 0x12345678, kSecondWord = 0x0BADF00D;

void press(FramePass& pass, int vk) {
    host_key_event(keycode_vk_to_scancode(vk), true);
    hotkeys_step(pass);
    host_key_event(keycode_vk_to_scancode(vk), false);
    hotkeys_step(pass);
}

u8* at(std::size_t offset) { return ss_arena_base() + offset; }

void put16(u8* p, u16 v) { std::memcpy(p, &v, 2); }
void put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// A message file of one message, "SAVE", at `where`.
title::TitleFile message_file(u8* where) {
    std::memset(where, 0, 80);
    put32(where + 12, 2);  // two sections
    u8* index = where + 32;
    put32(index, title::Messages::kIndexTag);
    put32(index + 4, 20);
    put16(index + 10, 32);  // 32 bits an entry
    put32(index + 16, 0);   // message 0 at offset 0
    u8* strings = where + 52;
    put32(strings, title::Messages::kStringTag);
    put32(strings + 4, 8 + 10);
    const char16_t text[] = u"SAVE";
    std::memcpy(strings + 8, text, sizeof text);
    return {where, 70, "save.msg"};
}

std::u16string message0() {
    std::u16string out;
    for (const u16* s = title::Messages::Get(0); s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

void nothing() {}
void take_word(PxiWord) {}
constexpr ProcessorModel kQuietArm7 = {"the test's quiet second processor", &nothing, &take_word, nullptr};

PxiWord receive() {
    bool handled = false;
    return ipc_read(kRegIpcFifoRecv, 4, &handled);
}
// IPCFIFOCNT as a plain read of the register block sees it.
u16 fifo_control_store() { return *reinterpret_cast<volatile u16*>(std::uintptr_t{kRegIpcFifoCnt}); }

// What the first process does before its F8, through each owner's own calls.
void plant() {
    ASSERT_TRUE(title::Messages::Open(message_file(at(kMessagesAt))));

    TextFontState& font = text_font_state();
    font.messageShown = 1;
    font.currentMessage = 42;
    font.texture = at(kFontAt);

    std::memset(at(kSceneAt), 0, 0x100);
    auto* scene = reinterpret_cast<fBase_c*>(at(kSceneAt));
    scene_before_behavior_body(scene);
    ASSERT_EQ(scene_kill_request(), 1);

    auto* mesh = new (at(kColliderAt)) dBgW_Kc();
    mesh->file = reinterpret_cast<const KclFile*>(at(kKclAt));
    level_collision_owner_set(mesh);
    // The level's reset captures the collider's file for the late free and
    // clears the level's tables, its camera word among them; the world's
    // camera is the level's again after it, as the next level's boot seats it.
    const u32 camera = *data_0209f318();
    level_state_reset();
    level_collision_owner_forget();
    *data_0209f318() = camera;

    ipc_reset_for_tests(&kQuietArm7);
    arm7_push(kFirstWord);
    arm7_push(kSecondWord);

    std::memset(at(kActorAt), 0, 0x200);
    quarantine_reset();
    quarantine_freeze_actor(at(kActorAt), 0xC0000005, 0);
}

// What F9 must bring back.
void expect_planted(Checks& c, const char* from) {
    const std::string f = std::string(" (") + from + ")";
    c.eq(std::string(savestate_status_text()), std::string(std::string(from) == "slot" ? "state loaded" : "state loaded from disk"),
         "F9 status" + f);
    c.expect(message0() == u"SAVE", "the open message file" + f);
    const TextFontState& font = text_font_state();
    c.eq(int(font.messageShown), 1, "the font's message-shown word" + f);
    c.eq(int(font.currentMessage), 42, "the font's current message" + f);
    c.expect(font.texture.get() == at(kFontAt), "the font's work-buffer pointer" + f);
    c.eq(u32{fifo_control_store()} & kFifoRecvEmpty, 0u, "the register block shows the restored receive FIFO" + f);
    c.expect(scene_live() == at(kSceneAt), "the live scene" + f);
    c.eq(scene_kill_requested(), 1, "the scene's kill request" + f);
    c.eq(level_kcl_forget(at(kKclAt)), 1, "the captured collision image" + f);
    c.eq(receive(), kFirstWord, "the first word of the receive FIFO" + f);
    c.eq(receive(), kSecondWord, "the second word of the receive FIFO" + f);
    c.expect(actor_is_quarantined(at(kActorAt)), "the frozen actor" + f);
    c.expect(!actor_is_quarantined(at(kOtherActorAt)), "an actor frozen after the save runs" + f);
    c.eq(quarantine_frozen_count(), 1u, "the frozen count" + f);
}

void host_words_places() {
    env_set("VORNAX_HOST_ARENA_MB", "1");
    env_set("VORNAX_INPUT_NOFOCUSGATE", "1");
    env_set("VORNAX_PAD_BACKEND", "none");
    ss_use_places(env_get("VORNAX_SS_HOSTWORDS_FOLDER"), env_get("VORNAX_SS_HOSTWORDS_INSTANCE"));
}

TEST(SavestateHostWords, TheFormerHostPointerWordsComeBackAfterF9FromTheSlotAndFromDisk) {
    if (!env_get("VORNAX_SS_HOSTWORDS_FOLDER")) {
        env_set("VORNAX_SS_HOSTWORDS_FOLDER", ("/tmp/vornax-ss-hostwords-" + std::to_string(::getpid())).c_str());
        env_set("VORNAX_SS_HOSTWORDS_INSTANCE", ("hostwords" + std::to_string(::getpid())).c_str());
    }
    const std::string folder = env_get("VORNAX_SS_HOSTWORDS_FOLDER");
    std::filesystem::create_directories(folder);
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        host_words_places();
        ss_build_world(91, 1);
        StartupState state;
        state.player = reinterpret_cast<void*>(std::uintptr_t{data_0209f394()[0]});
        startup_register_savestates(state);
        FramePass pass(state);
        plant();
        press(pass, kSaveKey);
        c.expect(savestate_exists(), "F8 filled the slot");

        // The world moves on: the file closes, the font is loaded again, the
        // kill is taken, the collision image freed, the FIFO read, the
        // quarantine cleared and another actor frozen.
        title::Messages::Close();
        text_font_state() = TextFontState{2, 0, -1, nullptr};
        scene_kill_clear();
        c.eq(level_kcl_forget(at(kKclAt)), 1, "the captured image is dropped once");
        c.eq(level_kcl_forget(at(kKclAt)), 0, "and then is gone");
        c.eq(receive(), kFirstWord, "the FIFO is read after the save");
        c.eq(receive(), kSecondWord, "to its end");
        c.expect(io_range_held(1) != nullptr, "the register block is held");
        c.eq(u32{fifo_control_store()} & kFifoRecvEmpty, kFifoRecvEmpty, "the register block shows it empty");
        quarantine_reset();
        quarantine_freeze_actor(at(kOtherActorAt), 0xC0000005, 0);
        c.expect(message0().empty() && !scene_kill_requested() && !actor_is_quarantined(at(kActorAt)),
                 "the words moved on after the save");

        press(pass, kLoadKey);
        expect_planted(c, "slot");
        // A second F9 restores the same words again.
        title::Messages::Close();
        quarantine_reset();
        press(pass, kLoadKey);
        expect_planted(c, "slot");
    });
    // A later process starts with none of them and takes them from the disk.
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        host_words_places();
        ss_build_world(92, 1);
        StartupState state;
        state.player = reinterpret_cast<void*>(std::uintptr_t{data_0209f394()[0]});
        startup_register_savestates(state);
        FramePass pass(state);
        ipc_reset_for_tests(&kQuietArm7);
        c.expect(message0().empty(), "a fresh process has no message file open");
        c.expect(!text_font_state().texture && text_font_state().currentMessage == -1, "nor font words");
        c.expect(!scene_live() && !scene_kill_requested(), "nor a live scene");
        c.eq(level_kcl_forget(at(kKclAt)), 0, "nor a captured collision image");
        c.eq(quarantine_frozen_count(), 0u, "nor a frozen actor");
        quarantine_freeze_actor(at(kOtherActorAt), 0xC0000005, 0);
        press(pass, kLoadKey);
        expect_planted(c, "disk");
        std::remove(ss_disk_path().c_str());
    });
    std::filesystem::remove_all(folder);
    env_unset("VORNAX_SS_HOSTWORDS_FOLDER");
    env_unset("VORNAX_SS_HOSTWORDS_INSTANCE");
}

}  // namespace
}  // namespace savestate_host_words
