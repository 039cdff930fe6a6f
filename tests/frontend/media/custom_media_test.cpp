// The custom media's folders, listing and add operation with songs made at
// test time by libsndfile (WAV, FLAC, MP3, a truncated one, one with a wrong
// extension) and pictures, through the real file picker (a zenity of the
// test's own on the PATH); the remembered choices; the library limit; and the
// refusal of a picture whose header asks for too much before it is decoded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stb_image_write.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/media/custom_media.h"
#include "frontend/menu/menu_state.h"
#include "platform/env.h"
#include "render/picture/picture_file.h"
#include "tests/support/run_vornax.h"
#include "tests/support/song_fixture.h"

namespace {

// A zenity that answers with $FAKE_ZENITY_ANSWER and exits with
// $FAKE_ZENITY_CODE, recording its arguments.
class FakePicker {
public:
    // The picker is found by its name on the PATH, so the folder with the script goes in front and
    // the rest of the PATH stays for the other commands.
    FakePicker() {
        // echo joins the arguments with single spaces on one line, so a test can search the log
        // for a whole option, spaces included. An empty answer prints nothing, as a cancelled
        // dialog does.
        bin_.write("bin/zenity", "#!/bin/sh\necho \"$@\" > \"$FAKE_ZENITY_LOG\"\n"
                                 "[ -n \"$FAKE_ZENITY_ANSWER\" ] && echo \"$FAKE_ZENITY_ANSWER\"\n"
                                 "exit ${FAKE_ZENITY_CODE:-0}\n");
        // Without the execute bit the lookup on the PATH would not run the script.
        chmod(bin_.file("bin/zenity").c_str(), 0755);
        // The value is copied into a string before PATH is changed, since the pointer need not
        // stay good after that.
        const char* path = env_get("PATH");
        saved_path_ = path ? path : "";
        env_set("PATH", (bin_.file("bin") + ":" + saved_path_).c_str());
        env_set("FAKE_ZENITY_LOG", bin_.file("args").c_str());
    }
    // The environment belongs to the whole process: a PATH, answer or exit code left behind would
    // reach the tests that run later.
    ~FakePicker() {
        env_set("PATH", saved_path_.c_str());
        env_unset("FAKE_ZENITY_ANSWER");
        env_unset("FAKE_ZENITY_CODE");
    }
    // Call this before the add operation: the script reads both variables from the environment it
    // inherits when it starts. An empty path with code 1 stands for a cancel.
    void answer(const std::string& path, int code = 0) {
        env_set("FAKE_ZENITY_ANSWER", path.c_str());
        env_set("FAKE_ZENITY_CODE", std::to_string(code).c_str());
    }
    // Gives an empty string when the script has not run yet, so a search in it fails as an
    // ordinary expectation. Each run overwrites the log, so only the last call is seen.
    std::string args() const { return bin_.exists("args") ? bin_.read("args") : ""; }

private:
    TempDir bin_;
    std::string saved_path_;
};

// Points the custom media at a temporary folder for the life of the object. The destructor's body
// runs before root is destroyed, so the override is lifted while the folder object still exists.
struct MediaFolder {
    TempDir root;
    MediaFolder() { custom_media_root_override_for_test(root.path()); }
    ~MediaFolder() { custom_media_root_override_for_test(""); }
};

// A file that cannot be opened gives the same empty string as an empty file.
std::string bytes_of(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string out;
    if (!f) return out;
    char b[4096];
    // Only the n bytes just read are appended, so a short last block adds no stale bytes: 10,000
    // bytes arrive as 4096, 4096 and 1808.
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) out.append(b, n);
    std::fclose(f);
    return out;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The last argument of
// the writer is the row length in bytes, 300 for a picture 100 wide.
void write_png(const std::string& path, int w, int h) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3, 0x80);
    ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3));
}

// The songs and pictures the table adds, made in a source folder.
struct Sources {
    TempDir dir;
    // A constructor cannot use the ASSERT macros, so a song that fails to be written is reported
    // and the set-up goes on.
    Sources() {
        EXPECT_TRUE(write_song(dir.file("song.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, 4000));
        EXPECT_TRUE(write_song(dir.file("Tone.FLAC"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, 4000));
        EXPECT_TRUE(write_song(dir.file("track.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 8000));
        const std::string wav = bytes_of(dir.file("song.wav"));
        // A WAV header takes at least 44 bytes, so this cut falls inside it. The file is not empty
        // and its extension is accepted, which leaves the refusal to the test decode.
        dir.write("cut.wav", wav.substr(0, 30));
        dir.write("song-wav.txt", wav);
        dir.write("empty.wav", "");
        // Same file name as the first song but 64 bytes longer: the clash in the target folder is
        // about the name, not the contents.
        dir.write("other/song.wav", wav + std::string(64, '\0'));
        write_png(dir.file("picture.png"), 100, 50);
        // The eight signature bytes are right and what follows is not a PNG chunk, so the
        // extension and signature fit and only decoding can refuse it.
        dir.write("noise.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'));
    }
};

struct AddCase {
    const char* name;
    bool music;
    const char* file;   // below the source folder; "@" + name: inside the target folder
    bool added;
    const char* status;
    const char* listed;  // the entry selected after the add, "" when none
};

class CustomMediaAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(CustomMediaAdd, GivesThePartsOutcome) {
    const AddCase k = GetParam();
    Sources sources;
    MediaFolder media;
    FakePicker picker;
    std::string chosen = sources.dir.file(k.file);
    // "@mine.wav" becomes menu/music/mine.wav, filled with the good song. The chosen file then
    // already lies in the target folder, which must count as a success and not as a name already
    // taken.
    if (k.file[0] == '@') {
        media.root.write(std::string("menu/music/") + (k.file + 1), bytes_of(sources.dir.file("song.wav")));
        chosen = media.root.file(std::string("menu/music/") + (k.file + 1));
    }
    // The text is no song, but the name alone has to block the copy. This file is also why the
    // check for an empty list further down leaves this case out.
    if (std::string(k.name) == "ExistingTarget") media.root.write("menu/music/song.wav", "already here");
    picker.answer(chosen);
    MenuState st{};
    // These starting choices are what a refused add must leave untouched; they are compared again
    // at the end.
    st.music = -1;
    st.background = 0;
    custom_media_refresh(st);
    const bool added = custom_media_add(k.music, nullptr, st);
    EXPECT_EQ(added, k.added);
    EXPECT_STREQ(st.status, k.status);
    EXPECT_NE(picker.args().find(k.music ? "--title=Add custom menu music" : "--title=Add custom menu background"),
              std::string::npos)
        << picker.args();
    // The filter's patterns, each also in capitals: the desktop's filter tells letter case apart.
    EXPECT_NE(picker.args().find(k.music ? "--file-filter=Music (MP3, FLAC, WAV) | *.mp3 *.MP3 *.flac *.FLAC *.wav *.WAV"
                                         : "--file-filter=Pictures (PNG, JPEG, BMP) | *.png *.PNG *.jpg *.JPG *.jpeg "
                                           "*.JPEG *.bmp *.BMP"),
              std::string::npos)
        << picker.args();
    const auto& list = custom_media_list(k.music);
    if (*k.listed) {
        // Custom songs are numbered from 33 and custom backgrounds from 8, in list order: a music
        // choice of 33 is entry 0 of the list.
        const int choice = k.music ? st.music - 33 : st.background - 8;
        // Both bounds are asserted because the value indexes the list next; a choice left at -1
        // would give -34.
        ASSERT_GE(choice, 0);
        ASSERT_LT(choice, static_cast<int>(list.size()));
        EXPECT_EQ(list[static_cast<std::size_t>(choice)].name, k.listed);
        EXPECT_EQ(std::string(k.music ? st.custom_song_text : st.custom_background_text), k.listed)
            << "the selection is remembered";
        EXPECT_EQ(bytes_of(list[static_cast<std::size_t>(choice)].path), bytes_of(chosen)) << "copied whole";
    } else {
        EXPECT_EQ(st.music, -1);
        EXPECT_EQ(st.background, 0);
        if (std::string(k.name) != "ExistingTarget")
            EXPECT_TRUE(list.empty()) << "nothing copied on a refusal";
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. "ExistingTarget" is also compared in the test body and has to be renamed there
// too.
INSTANTIATE_TEST_SUITE_P(
    Files, CustomMediaAdd,
    ::testing::Values(
        AddCase{"Wav", true, "song.wav", true, "Added. Back saves your choice.", "song.wav"},
        AddCase{"FlacUpperCase", true, "Tone.FLAC", true, "Added. Back saves your choice.", "Tone.FLAC"},
        AddCase{"Mp3", true, "track.mp3", true, "Added. Back saves your choice.", "track.mp3"},
        AddCase{"Truncated", true, "cut.wav", false, "Cannot decode this music file.", ""},
        AddCase{"WrongExtension", true, "song-wav.txt", false, "Unsupported file or file too large.", ""},
        AddCase{"Empty", true, "empty.wav", false, "Unsupported file or file too large.", ""},
        AddCase{"Missing", true, "gone.wav", false, "Unsupported file or file too large.", ""},
        AddCase{"ExistingTarget", true, "other/song.wav", false, "File already exists or folder is not writable.", ""},
        AddCase{"FromTheFolderItself", true, "@mine.wav", true, "Added. Back saves your choice.", "mine.wav"},
        AddCase{"Picture", false, "picture.png", true, "Added. Back saves your choice.", "picture.png"},
        AddCase{"DamagedPicture", false, "noise.png", false, "Cannot decode this picture.", ""},
        AddCase{"SongAsPicture", false, "song.wav", false, "Unsupported file or file too large.", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomMedia, ACancelledPickerChangesNothingAndAMissingOneSaysSo) {
    Sources sources;
    MediaFolder media;
    MenuState st{};
    st.music = -1;
    {
        FakePicker picker;
        picker.answer("", 1);
        // A known text is put in first, so that an untouched status can be told from one that was
        // cleared.
        std::snprintf(st.status, sizeof st.status, "before");
        EXPECT_FALSE(custom_media_add(true, nullptr, st));
        EXPECT_STREQ(st.status, "before") << "a cancel is not told";
    }
    // No zenity and no terminal to type at.
    const char* path = env_get("PATH");
    const std::string saved = path ? path : "";
    TempDir empty_bin;
    env_set("PATH", empty_bin.path().c_str());
    // The original standard input is kept under a second descriptor, and /dev/null takes its place
    // so that no terminal is found even when the tests are run from one.
    const int saved_in = dup(0);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    const bool added = custom_media_add(false, nullptr, st);
    // Input and PATH are put back before the expectations, so a failure cannot leave the process
    // changed.
    dup2(saved_in, 0);
    close(saved_in);
    close(null_in);
    env_set("PATH", saved.c_str());
    EXPECT_FALSE(added);
    EXPECT_STREQ(st.status, "File picker unavailable.");
}

TEST(CustomMedia, TheListingKeepsAcceptedFilesSortedWithoutCaseAndForgetsADeletedChoice) {
    MediaFolder media;
    Sources sources;
    const std::string wav = bytes_of(sources.dir.file("song.wav"));
    media.root.write("menu/music/b-song.wav", wav);
    // WAV bytes under an MP3 name are still listed: the listing goes by name and size and does not
    // decode.
    media.root.write("menu/music/Song.MP3", wav);
    media.root.write("menu/music/a.Flac", wav);
    media.root.write("menu/music/song.flac.txt", wav);
    media.root.write("menu/music/empty.wav", "");
    // Writing a file below it makes folder.wav a directory, which must not be listed despite its
    // extension.
    media.root.write("menu/music/folder.wav/x", "");
    media.root.write("menu/music/caf\xe9.wav", wav);  // not UTF-8
    // 600 MiB, sparse: over the limit of a song.
    const int fd = open(media.root.file("menu/music/long.wav").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length to 629,145,600 bytes without writing any data.
    ASSERT_EQ(ftruncate(fd, 600ll << 20), 0);
    close(fd);
    MenuState st{};
    std::snprintf(st.custom_song_text, sizeof st.custom_song_text, "Song.MP3");
    // Choice 200 would be entry 167 of a list of four, so the right song can only come from the
    // remembered name.
    st.music = 200;
    custom_media_refresh(st);
    ASSERT_EQ(st.custom_song_count, 4);
    const auto& list = custom_media_list(true);
    EXPECT_EQ(list[0].name, "a.Flac");
    EXPECT_EQ(list[1].name, "b-song.wav");
    EXPECT_EQ(list[2].name, "caf\xe9.wav");
    EXPECT_EQ(list[2].name_utf8, "") << "a name that is not UTF-8 has no UTF-8 texts";
    // Comparing plain bytes would put "Song.MP3" first, as capitals come before small letters.
    EXPECT_EQ(list[3].name, "Song.MP3");
    EXPECT_STREQ(st.custom_song_names[1], "b-song");
    EXPECT_STREQ(st.custom_song_names[3], "Song");
    EXPECT_EQ(st.music, 33 + 3) << "the remembered song is chosen again";

    st.music = 33 + 1;
    // Stores the file name behind the choice, since numbers shift when files come or go: once
    // b-song.wav is deleted, 34 would mean the next song.
    custom_media_remember_selection(st);
    EXPECT_STREQ(st.custom_song_text, "b-song.wav");
    ASSERT_EQ(unlink(media.root.file("menu/music/b-song.wav").c_str()), 0);
    custom_media_refresh(st);
    EXPECT_EQ(st.music, -1) << "a remembered song that was deleted";

    // Shuffle with the custom songs gone falls back to random built-in music.
    for (const char* name : {"a.Flac", "caf\xe9.wav", "Song.MP3"}) unlink(media.root.file(std::string("menu/music/") + name).c_str());
    st.music = -3;
    custom_media_refresh(st);
    EXPECT_EQ(st.custom_song_count, 0);
    EXPECT_EQ(st.music, -1);
}

TEST(CustomMedia, ThreeHundredPicturesListTheFirst256AndTheLimitHoldsForNewNames) {
    MediaFolder media;
    Sources sources;
    FakePicker picker;
    const std::string bmp = bytes_of(sources.dir.file("picture.png"));
    for (int i = 0; i < 300; ++i) {
        char name[32];
        // Even numbers get a small p and odd ones a capital, so a sort that minds case would list
        // P001 first. Without case the order is by number, and the 256th name is P255.
        std::snprintf(name, sizeof name, "%s%03d.png", i % 2 ? "P" : "p", i);
        media.root.write(std::string("menu/backgrounds/") + name, bmp);
    }
    MenuState st{};
    custom_media_refresh(st);
    ASSERT_EQ(st.custom_background_count, 256);
    const auto& list = custom_media_list(false);
    EXPECT_EQ(list.front().name, "p000.png");
    EXPECT_EQ(list[1].name, "P001.png");
    EXPECT_EQ(list.back().name, "P255.png");

    picker.answer(sources.dir.file("picture.png"));
    EXPECT_FALSE(custom_media_add(false, nullptr, st));
    EXPECT_STREQ(st.status, "Custom library limit reached (256 files).");
    EXPECT_FALSE(media.root.exists("menu/backgrounds/picture.png")) << "nothing copied";

    // One of the listed names, chosen from the folder itself: selected.
    picker.answer(media.root.file("menu/backgrounds/P101.png"));
    // The folder is still over the limit, but this file needs no copy and is listed, so it is just
    // selected: entry 101, choice 109.
    EXPECT_TRUE(custom_media_add(false, nullptr, st));
    EXPECT_EQ(st.background, 8 + 101);
}

// A 20,000 x 20,000 PNG header: refused by the size read before any decoding,
// so the decoder never asks for the picture's memory.
TEST(CustomMedia, AHugePictureHeaderIsRefusedBeforeDecoding) {
    MediaFolder media;
    FakePicker picker;
    TempDir dir;
    // The PNG signature, then the start of the header chunk: its length of 13 as four bytes, high
    // byte first, and its type.
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Width and height go in high byte first: 20,000 is 0x4E20, written as 00 00 4E 20.
    for (u32 side : {20000u, 20000u})
        for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<unsigned char>(side >> s));
    for (unsigned char b : {8, 6, 0, 0, 0, 0, 0, 0, 0}) png.push_back(b);  // 8-bit RGBA, CRC not checked
    for (int i = 0; i < 4096; ++i) png.push_back(0);
    dir.write("huge.png", std::string(png.begin(), png.end()));
    picker.answer(dir.file("huge.png"));
    // The record covers the whole process, so it is cleared just before the add; an earlier test's
    // larger picture would spoil the check.
    picture_reset_largest_allocation();
    MenuState st{};
    EXPECT_FALSE(custom_media_add(false, nullptr, st));
    EXPECT_STREQ(st.status, "Cannot decode this picture.");
    // The limit is 1 MiB, while the full picture at four bytes a pixel would take 1,600,000,000
    // bytes.
    EXPECT_LT(picture_largest_allocation(), std::size_t{1} << 20) << "the decoder was asked for the picture";
    std::vector<u32> out;
    // The loader has to refuse the same file by itself, without the add operation's check in front
    // of it.
    EXPECT_FALSE(image_load_file(dir.file("huge.png").c_str(), &out, 512, 384));
}

}  // namespace
