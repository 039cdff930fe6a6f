// The server profile: its rules, its installation from the plain file, and
// the sealed copy read back, refused when damaged or sealed under another key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "frontend/lobby/server_profile.h"
#include "platform/atomic_file.h"
#include "platform/env.h"
#include "tests/frontend/lobby/test_servers.h"
#include "tests/support/run_vornax.h"

namespace {

// The one text for a sealed copy that cannot be opened, whether the key is missing, readable by
// others or a different one.
const char* const kReinstall = "Reinstall the server profile on this Windows account";

// Gives the error text, or "" on success. The caller's profile is written only on success, so a
// failed parse leaves it alone.
std::string parse_error(const std::string& json, ServerProfile* out = nullptr) {
    ServerProfile p;
    try {
        server_profile_parse(p, json);
    } catch (const LobbyError& e) {
        return e.what();
    }
    if (out) *out = p;
    return "";
}

// Joins the values without escaping, so they must need none. An empty key leaves the discovery_key
// member out altogether, which is not the same document as one with an empty key.
std::string profile_json(const std::string& lobby, const std::string& relay, const std::string& key = "") {
    std::string s = "{\"lobby_url\":\"" + lobby + "\",\"relay_addr\":\"" + relay + "\"";
    if (!key.empty()) s += ",\"discovery_key\":\"" + key + "\"";
    return s + "}";
}

std::string valid_key() { return lobby_test::key_blob_base64(lobby_test::test_rsa_key(0)); }

// The port must be plain digits from 1 to 65535: the twenty nines must be refused and not wrap
// round to a small number, and a sign or a letter is no digit. The host takes letters, digits,
// dots and hyphens, so an underscore, a space or a bracketed address fails.
TEST(ServerProfile, HostPortRules) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"relay.example:41234", true}, {"127.0.0.1:1", true},      {"a:65535", true},
        {"a-b.c:80", true},            {"a:0", false},             {"a:65536", false},
        {"a:99999999999999999999", false}, {"a:", false},          {":80", false},
        {"a", false},                  {"a:1:2", false},           {"a b:80", false},
        {"a_b:80", false},             {"a:+80", false},           {"a:8o", false},
        {"", false},                   {"[::1]:80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(host_port_valid(c.text), c.valid) << c.text;
    // The host may have 253 characters; one more is refused even though the port is good.
    EXPECT_TRUE(host_port_valid(std::string(253, 'h') + ":1"));
    EXPECT_FALSE(host_port_valid(std::string(254, 'h') + ":1"));
}

TEST(ServerProfile, ParseRules) {
    // The bad keys are made from this good one. Dropping a character breaks the length, while
    // replacing the first by a hyphen keeps the length and breaks the alphabet.
    const std::string key = valid_key();
    // The array row also shows the order of checks: it has neither relay nor lobby, and the
    // relay's text is the one reported.
    const struct {
        const char* what;
        std::string json;
        const char* error;
        const char* lobby;  // the stored lobby URL when it parses
    } cases[] = {
        {"https with a port", profile_json("https://lobby.example:8443", "relay.example:41234"), "",
         "https://lobby.example:8443"},
        {"trailing slashes removed", profile_json("https://lobby.example//", "relay.example:41234"), "",
         "https://lobby.example"},
        {"https without a port is stored without it", profile_json("https://lobby.example", "r:1"), "",
         "https://lobby.example"},
        {"local plain http", profile_json("http://127.0.0.1:8080", "r:1"), "", "http://127.0.0.1:8080"},
        {"a key and no lobby is complete", profile_json("", "r:1", key), "", ""},
        {"relay port 0", profile_json("https://l", "r:0"), "Install a valid relay profile", ""},
        {"relay without a port", profile_json("https://l", "r"), "Install a valid relay profile", ""},
        {"relay port 65536", profile_json("https://l", "r:65536"), "Install a valid relay profile", ""},
        {"relay with two colons", profile_json("https://l", "r:1:2"), "Install a valid relay profile", ""},
        {"no relay at all", R"({"lobby_url":"https://l"})", "Install a valid relay profile", ""},
        {"a relay that is no string", R"({"lobby_url":"https://l","relay_addr":7})", "Install a valid relay profile",
         ""},
        {"a path after the host", profile_json("https://lobby.example/rooms", "r:1"),
         "Install a valid HTTPS relay profile", ""},
        {"a path after the port", profile_json("https://lobby.example:1/x", "r:1"),
         "Install a valid HTTPS relay profile", ""},
        {"plain http elsewhere", profile_json("http://10.0.0.1:80", "r:1"), "Install a valid HTTPS relay profile", ""},
        {"plain http by name", profile_json("http://localhost:80", "r:1"), "Install a valid HTTPS relay profile", ""},
        {"plain http without a port", profile_json("http://127.0.0.1", "r:1"), "Install a valid HTTPS relay profile",
         ""},
        {"local http with an empty port", profile_json("http://127.0.0.1:", "r:1"),
         "Install a valid HTTPS relay profile", ""},
        {"no lobby and no key", profile_json("", "r:1"), "Install a valid HTTPS relay profile", ""},
        {"another scheme", profile_json("ftp://l:21", "r:1"), "Install a valid HTTPS relay profile", ""},
        {"https port 0", profile_json("https://l:0", "r:1"), "Install a valid HTTPS relay profile", ""},
        {"a key of 367 characters", profile_json("", "r:1", key.substr(1)), "Invalid server identity key", ""},
        {"a key with a hyphen", profile_json("", "r:1", "-" + key.substr(1)), "Invalid server identity key", ""},
        {"not JSON", "lobby_url=https://l", "Invalid server response", ""},
        {"not an object", R"(["https://l","r:1"])", "Install a valid relay profile", ""},
    };
    for (const auto& c : cases) {
        ServerProfile p;
        EXPECT_EQ(parse_error(c.json, &p), c.error) << c.what;
        // The stored lobby is compared only for rows that should parse; for the others p was not
        // filled in.
        if (!*c.error) EXPECT_EQ(p.lobby_url, c.lobby) << c.what;
    }
}

TEST(ServerProfile, ParseClearsTheLocalRelayAndIgnoresOtherMembers) {
    ServerProfile p;
    // Set beforehand to prove that parsing clears it: the local relay is found at run time and
    // does not come from the file.
    p.local_relay = "127.0.0.1:41234";
    // The unknown member x holds an array, so it has to be skipped as a whole value. An empty
    // discovery key is accepted because a lobby is given.
    server_profile_parse(p, R"({"x":[1],"relay_addr":"r:1","lobby_url":"https://l","discovery_key":""})");
    EXPECT_EQ(p.local_relay, "");
    EXPECT_EQ(p.relay_addr, "r:1");
    EXPECT_EQ(p.discovery_key, "");
}

// A user's config folder and an install folder of the test's own.
class ServerProfileFiles : public testing::Test {
protected:
    TempDir config;
    TempDir install;
    // Member initialisers run before SetUp, so these keep the values from before the redirection.
    // env_get can give null, which must not reach std::string, hence the empty text in its place.
    std::string saved_config = env_get("XDG_CONFIG_HOME") ? env_get("XDG_CONFIG_HOME") : "";
    std::string saved_home = env_get("HOME") ? env_get("HOME") : "";

    // The config folder is found through the environment, so pointing this variable elsewhere
    // keeps the tests out of the real user's files and lets a test switch to another user's folder
    // midway.
    void SetUp() override { env_set("XDG_CONFIG_HOME", config.path().c_str()); }
    void TearDown() override {
        env_set("XDG_CONFIG_HOME", saved_config.c_str());
        // HOME is not changed in SetUp, but one test removes it, so it is put back here with the
        // other.
        env_set("HOME", saved_home.c_str());
    }
    // The sealed profile and the key that opens it are two files in the same folder; tests damage
    // or remove them one at a time.
    std::string sealed_path() const { return config.file("vornax/server.txt"); }
    std::string key_path() const { return config.file("vornax/server.key"); }
    // Loads into a new profile each time, so no result can come from an earlier load. The text is
    // "" on success, and out is written only then.
    std::string load_error(ServerProfile* out = nullptr) {
        ServerProfile p;
        try {
            server_profile_load(p, install.path());
        } catch (const LobbyError& e) {
            return e.what();
        }
        if (out) *out = p;
        return "";
    }
    static int mode_of(const std::string& path) {
        struct stat st {};
        // A missing file gives -1, which equals no permission value, so a comparison with 0600
        // fails for it too. The mask drops the file type bits.
        return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }
};

TEST_F(ServerProfileFiles, InstallsOnceAndReadsBackTheSealedCopy) {
    const std::string json = profile_json("https://lobby.example:8443/", "relay.example:41234", valid_key());
    install.write("server-profile.json", json);
    ServerProfile p;
    ASSERT_EQ(load_error(&p), "");
    EXPECT_EQ(p.lobby_url, "https://lobby.example:8443");
    EXPECT_EQ(p.relay_addr, "relay.example:41234");
    EXPECT_EQ(p.discovery_key, valid_key());
    EXPECT_EQ(p.protected_path, sealed_path());
    // Both files must be readable and writable by their owner only.
    EXPECT_EQ(mode_of(sealed_path()), 0600);
    EXPECT_EQ(mode_of(key_path()), 0600);
    const std::string sealed = config.read("vornax/server.txt");
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.back(), '\n');
    EXPECT_EQ(sealed.find('\n'), sealed.size() - 1);  // one line
    // The host name in clear would mean that the profile was stored as it came and not encrypted.
    EXPECT_EQ(sealed.find("lobby.example"), std::string::npos);
    // The plain file is left as it was.
    EXPECT_EQ(install.read("server-profile.json"), json);

    // From now on only the sealed copy counts: a changed plain file, or none, has no effect.
    install.write("server-profile.json", profile_json("https://changed.example", "other:1"));
    ServerProfile again;
    ASSERT_EQ(load_error(&again), "");
    // The plain file now names another lobby, and the old one must still be returned.
    EXPECT_EQ(again.lobby_url, "https://lobby.example:8443");
    std::remove(install.file("server-profile.json").c_str());
    ASSERT_EQ(load_error(&again), "");
    EXPECT_EQ(again.relay_addr, "relay.example:41234");
    // Sealing uses a fresh nonce each time, so identical bytes show that the later loads did not
    // write the copy again.
    EXPECT_EQ(config.read("vornax/server.txt"), sealed);
}

TEST_F(ServerProfileFiles, AnEmptySealedCopyIsInstalledAgain) {
    install.write("server-profile.json", profile_json("https://one.example", "r:1"));
    ASSERT_EQ(load_error(), "");
    // An empty copy counts as not installed, unlike a damaged one, which is refused. The plain
    // file is therefore read again and its new lobby taken.
    config.write("vornax/server.txt", "");
    install.write("server-profile.json", profile_json("https://two.example", "r:1"));
    ServerProfile p;
    ASSERT_EQ(load_error(&p), "");
    EXPECT_EQ(p.lobby_url, "https://two.example");
}

TEST_F(ServerProfileFiles, NothingInstalledAndNothingToInstall) {
    EXPECT_EQ(load_error(), "Server not set up yet - install the relay profile");
    // An empty plain file is treated like a missing one and gives the same text, not a JSON error.
    install.write("server-profile.json", "");
    EXPECT_EQ(load_error(), "Server not set up yet - install the relay profile");
    ServerProfile p;
    try {
        // Without an install folder there is no place to look for a plain file, and this has a
        // text of its own.
        server_profile_load(p, "");
        ADD_FAILURE() << "loaded without an install folder";
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "Server profile is not installed");
    }
}

TEST_F(ServerProfileFiles, NoConfigFolderIsAppDataUnavailable) {
    env_unset("XDG_CONFIG_HOME");
    env_unset("HOME");
    EXPECT_EQ(load_error(), "Windows AppData is unavailable");
    // HOME is still unset. A relative path is not accepted as a config folder, so the result is
    // the same as with no folder at all.
    env_set("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(load_error(), "Windows AppData is unavailable");
}

TEST_F(ServerProfileFiles, AnInvalidPlainProfileWritesNothing) {
    install.write("server-profile.json", profile_json("https://l", "r:0"));
    EXPECT_EQ(load_error(), "Install a valid relay profile");
    // The profile is checked before anything is sealed, so a bad one cannot leave a copy that
    // later loads would use.
    EXPECT_FALSE(config.exists("vornax/server.txt"));
}

TEST_F(ServerProfileFiles, AProfileFileTooLargeIsRefused) {
    std::string json = profile_json("https://l", "r:1");
    // Spaces after the object are valid JSON, so the padding changes the size and nothing else.
    // This file is one byte over the limit, and the next, exactly at it, must load.
    install.write("server-profile.json", json + std::string(kSmallTextFileLimit + 1 - json.size(), ' '));
    EXPECT_EQ(load_error(), "Server profile too large");
    install.write("server-profile.json", json + std::string(kSmallTextFileLimit - json.size(), ' '));
    EXPECT_EQ(load_error(), "");
    // The limit holds for the sealed copy too, and its text comes before any attempt to decode.
    config.write("vornax/server.txt", std::string(kSmallTextFileLimit + 1, 'A'));
    EXPECT_EQ(load_error(), "Server profile too large");
}

TEST_F(ServerProfileFiles, AFailedWriteLeavesNoCopy) {
    install.write("server-profile.json", profile_json("https://l", "r:1"));
    // The key is made first: when it cannot be written nothing is sealed.
    atomic_replace_fail_next("rename");
    // The key is the first file written, so the one forced failure hits it and gives the text for
    // protection, not the one for saving.
    EXPECT_EQ(load_error(), "Windows could not protect the server profile");
    EXPECT_FALSE(config.exists("vornax/server.txt"));
    EXPECT_FALSE(config.exists("vornax/server.key"));
    // The forced failure applies to one replacement only, so this load succeeds and leaves the key
    // in place for the second half.
    ASSERT_EQ(load_error(), "");
    // With the key there, the copy's own write fails and the old copy stays.
    config.write("vornax/server.txt", "");
    // Goes through the stages of an atomic replacement. The copy is empty, so every load tries to
    // install again; after each failure the old file must be untouched and the temporary one gone.
    for (const char* point : {"open", "write", "fsync", "rename"}) {
        atomic_replace_fail_next(point);
        EXPECT_EQ(load_error(), "Could not save the encrypted server profile") << point;
        EXPECT_EQ(config.read("vornax/server.txt"), "") << point;
        EXPECT_FALSE(config.exists("vornax/server.txt.tmp")) << point;
    }
    // After four failures an ordinary load must still succeed, which shows that none of them left
    // anything in its way.
    EXPECT_EQ(load_error(), "");
    EXPECT_NE(config.read("vornax/server.txt"), "");
}

TEST_F(ServerProfileFiles, ACopySealedUnderAnotherKeyIsRefused) {
    install.write("server-profile.json", profile_json("https://l", "r:1"));
    ASSERT_EQ(load_error(), "");
    const std::string sealed = config.read("vornax/server.txt");
    // Another user's copy: sealed the same way under a key of its own.
    TempDir other;
    // Loading with a second config folder makes a key and a copy there from the same plain
    // profile, so the two copies differ by key and nonce, not by content.
    env_set("XDG_CONFIG_HOME", other.path().c_str());
    ASSERT_EQ(load_error(), "");
    const std::string foreign = other.read("vornax/server.txt");
    env_set("XDG_CONFIG_HOME", config.path().c_str());
    config.write("vornax/server.txt", foreign);
    EXPECT_EQ(load_error(), kReinstall);
    // The plain profile is still there, yet it is not installed over a copy that cannot be opened.
    EXPECT_EQ(config.read("vornax/server.txt"), foreign);  // left for the user to remove
    // The user's own copy still reads.
    config.write("vornax/server.txt", sealed);
    EXPECT_EQ(load_error(), "");
}

TEST_F(ServerProfileFiles, AMissingOrExposedKeyIsRefused) {
    install.write("server-profile.json", profile_json("https://l", "r:1"));
    ASSERT_EQ(load_error(), "");
    // With 0644 the group and others can read the key, and that alone is enough to refuse it; its
    // bytes are unchanged, as the load after the mode is restored shows.
    ASSERT_EQ(chmod(key_path().c_str(), 0644), 0);
    EXPECT_EQ(load_error(), kReinstall);
    ASSERT_EQ(chmod(key_path().c_str(), 0600), 0);
    EXPECT_EQ(load_error(), "");
    std::remove(key_path().c_str());
    // No new key may be made while a copy exists: it could not open that copy.
    EXPECT_EQ(load_error(), kReinstall);
}

TEST_F(ServerProfileFiles, EveryDamagedCopyIsRefusedWithinItsBytes) {
    install.write("server-profile.json", profile_json("https://lobby.example", "relay.example:41234", valid_key()));
    ASSERT_EQ(load_error(), "");
    const std::string sealed = config.read("vornax/server.txt");
    // Damage may be noticed while decoding the text or while opening the sealed bytes, so either
    // of the two texts counts as refusal. Success or a different error does not.
    auto refused = [&](const std::string& damaged) {
        config.write("vornax/server.txt", damaged);
        const std::string e = load_error();
        return e == kReinstall || e == "Invalid encrypted server profile";
    };
    // Every cut, every character changed, and other texts altogether.
    for (std::size_t n = 1; n + 1 < sealed.size(); ++n) EXPECT_TRUE(refused(sealed.substr(0, n))) << "cut at " << n;
    for (std::size_t i = 0; i + 1 < sealed.size(); ++i) {
        std::string d = sealed;
        // An A becomes B and everything else becomes A, so the character differs from the original
        // in each round.
        d[i] = d[i] == 'A' ? 'B' : 'A';
        EXPECT_TRUE(refused(d)) << "changed at " << i;
    }
    // The four zero bytes need an explicit length, or the string would end at the first of them.
    // The doubled copy has a valid beginning, so what follows the first line must count as well.
    for (const std::string& junk : {std::string("\n"), std::string("====\n"), std::string("AAAA\n"),
                                   std::string("not base64!\n"), std::string("\0\0\0\0", 4), sealed + sealed}) {
        EXPECT_TRUE(refused(junk)) << junk;
    }
    // This is well-formed Base64 of six bytes, so it passes the decoder and must be refused for
    // what it decodes to.
    config.write("vornax/server.txt", lobby_test::base64({'V', 'X', 'P', '1', 0, 0}) + "\n");
    EXPECT_EQ(load_error(), "Invalid encrypted server profile");
    config.write("vornax/server.txt", sealed);
    // The original text still opens, so none of the refusals replaced the key.
    EXPECT_EQ(load_error(), "");
}

TEST(ServerProfileSeal, SealsAndOpensWithTheSameKey) {
    TempDir dir;
    Crypt32Api api = Crypt32Api::load();
    const std::string key = dir.file("k");
    const std::string json = R"({"relay_addr":"r:1"})";
    // No key file exists yet, so the first call makes it and the second one uses it again.
    const std::string a = profile_protect(api, key, json);
    const std::string b = profile_protect(api, key, json);
    EXPECT_NE(a, b);  // a fresh nonce each time
    EXPECT_EQ(profile_unprotect(api, key, a), json);
    // A line ending after the sealed text is ignored, even the two-character one that an editor
    // may leave.
    EXPECT_EQ(profile_unprotect(api, key, b + "\r\n"), json);
    // A table without its cipher cannot seal or open.
    Crypt32Api blank = Crypt32Api::load();
    // Only the last step of decryption is missing, yet sealing fails below too: the table is
    // checked as a whole, so nothing is sealed that could not be opened again.
    blank.decrypt_final = nullptr;
    try {
        profile_unprotect(blank, key, a);
        ADD_FAILURE();
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), kReinstall);
    }
    try {
        profile_protect(blank, key, json);
        ADD_FAILURE();
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "Windows could not protect the server profile");
    }
}

TEST(SmallTextFile, ReadsWholeFilesUpToTheLimit) {
    TempDir dir;
    // A missing file and a folder both read as empty text, without an error, and the profile
    // loader treats that as not installed.
    EXPECT_EQ(read_small_text_file(dir.file("missing")), "");
    EXPECT_EQ(read_small_text_file(dir.path()), "");  // a folder
    const std::string exact(kSmallTextFileLimit, 'x');
    dir.write("exact", exact);
    EXPECT_EQ(read_small_text_file(dir.file("exact")), exact);
    // The length of 4 keeps the zero byte inside the text. Reading must not stop at it or alter
    // the byte 0xff.
    dir.write("bytes", std::string("a\0b\xff", 4));
    EXPECT_EQ(read_small_text_file(dir.file("bytes")), std::string("a\0b\xff", 4));
    // One byte over the limit throws instead of returning the first part, so a caller cannot
    // mistake a cut file for a whole one.
    dir.write("over", exact + "y");
    try {
        read_small_text_file(dir.file("over"));
        ADD_FAILURE();
    } catch (const LobbyError& e) {
        EXPECT_STREQ(e.what(), "Server profile too large");
    }
}

}  // namespace
