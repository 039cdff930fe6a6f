// Picture files (PNG, baseline and progressive JPEG in colour, grey and CMYK,
// BMP), editor sessions, mods folders and relay traffic as seeds.
#include "tests/fuzz/seeds/outside_seeds.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/minimap_art_fixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Shared by both put overloads: it starts true, one failed write lowers it, and nothing raises it
// again, so a later success cannot hide an earlier failure. write_outside_seeds returns it.
bool g_ok = true;

// Opens the file in binary mode because the seeds hold NULs and chosen line ends that must reach
// the harness unchanged. A file of the same name is replaced. A failed write is only noted in
// g_ok, so the seeds after it are still attempted.
void put(const std::string& folder, const char* harness, const std::string& name, const Bytes& bytes) {
    fs::create_directories(fs::path(folder) / harness);
    std::ofstream f(fs::path(folder) / harness / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) g_ok = false;
}
// Copies by the string's length, not up to a NUL, so the mods and relay seeds keep their embedded
// zero bytes.
void put(const std::string& folder, const char* harness, const std::string& name, const std::string& text) {
    put(folder, harness, name, Bytes(text.begin(), text.end()));
}

// A w x h JPEG of `components` channels in `space`, progressive when asked.
Bytes jpeg(int w, int h, J_COLOR_SPACE space, int components, bool progressive) {
    Bytes samples(static_cast<std::size_t>(w) * h * components);
    // A fixed pattern, so every run writes the same picture. The cast wraps it at 256: sample 13
    // is 91 + 1 = 92, sample 40 is 280 + 3 = 283, stored as 27.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 7 + i / 13);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before jpeg_create_compress, which can already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With out null and size 0 the library allocates the buffer itself, and the caller has to free
    // it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on in_color_space, so that is set first. Quality and the progressive
    // scans change what the defaults chose and so come after them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &samples[static_cast<std::size_t>(info.next_scanline) * w * components];
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last data and settles out and size, so they are read only below.
    // Destroying the compressor leaves the output buffer alone, hence the separate free.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

// A bottom-up 24-bit BMP of w x h.
Bytes bmp(int w, int h) {
    // BMP rows are padded to a multiple of four bytes: 7 pixels take 21 bytes and a row of 24,
    // while 16 pixels take 48 and need no padding.
    const int row = (w * 3 + 3) / 4 * 4;
    Bytes b(54 + static_cast<std::size_t>(row) * h, 0);
    auto le32 = [&](std::size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    le32(2, static_cast<unsigned>(b.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header. Fields not
    // written here keep the zero the vector was filled with, among them the compression field,
    // where zero means none.
    le32(10, 54);
    le32(14, 40);
    le32(18, static_cast<unsigned>(w));
    le32(22, static_cast<unsigned>(h));
    b[26] = 1, b[28] = 24;
    for (std::size_t i = 54; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 5);
    return b;
}

}  // namespace

bool write_outside_seeds(const std::string& folder) {
    // Pictures for the pack pictures and the menu backgrounds.
    const std::vector<std::pair<std::string, Bytes>> pictures = {
        {"baseline.jpg", jpeg(16, 16, JCS_RGB, 3, false)},
        {"progressive.jpg", jpeg(24, 16, JCS_RGB, 3, true)},
        {"grey.jpg", jpeg(16, 8, JCS_GRAYSCALE, 1, false)},
        {"grey-progressive.jpg", jpeg(8, 16, JCS_GRAYSCALE, 1, true)},
        {"cmyk.jpg", jpeg(16, 16, JCS_CMYK, 4, false)},
        {"rgb24.bmp", bmp(16, 16)},
        {"odd-rows.bmp", bmp(7, 5)},
        {"plate.png", minimap_png_bytes(20, 12, std::vector<std::uint32_t>(240, 0x80FF8040u))},
    };
    // Both picture harnesses get the same bytes under the same name.
    for (const auto& [name, bytes] : pictures) {
        put(folder, "hd_picture", name, bytes);
        put(folder, "menu_background", name, bytes);
    }

    // Editor sessions: the auth line, then commands of every kind.
    const std::string token(64, 'c');
    put(folder, "editor_line", "session",
        "auth " + token + "\r\nping\ninfo\nobjlist\nobjmove 02001000 4096 -8192 0\nobjrot 0x02001000 16384 65536 -1\n"
        "objrespawn 02001000 1 2 3 4000\nobjspawn 101 0 4096 0 0 0x10\nobjspawn 512 0 0 0 0 010\nobjkill 02001000\n"
        "skyset 3\nwarp 5 2\nwarp 7 x\npeek32 0\nPING\n");
    put(folder, "editor_line", "refused", "GET / HTTP/1.1\r\nHost: 127.0.0.1:7355\r\n\r\nauth " + token + " extra\n");
    // Values at and past the limits: 2147483647 is the largest signed 32-bit number, 2147483648 is
    // one more, and the last skyset number does not fit 64 bits either.
    put(folder, "editor_line", "numbers",
        "objmove 0 2147483647 -2147483648 +0\nobjmove 0 2147483648 0 0\nobjmove ffffffffffffffff 1 2 3\nskyset 99999999999999999999\n");

    // Mods folders: flags (1 movement default, 2 a selection file), the
    // folder mod's script, NUL, enabled.txt.
    auto mods = [](unsigned char flags, const std::string& script, const std::string& selection) {
        std::string s(1, static_cast<char>(flags));
        s += script;
        // Appended as a character, since a "\0" literal would be taken as an empty C string and
        // add nothing.
        s.push_back('\0');
        return s + selection;
    };
    put(folder, "mod_folder", "named",
        mods(2, "-- name: Fuzz Mod\n-- description:\t a mod with a header \n-- name:Later\nlocal x = 1\n", "fz\nsolo.lua\r\n\n"));
    put(folder, "mod_folder", "movement-default", mods(1, "-- description: none selected\n", ""));
    put(folder, "mod_folder", "every-builtin",
        mods(2, "vornax.on('frame', function() end)\n", "zumel-movement\nspeed-coordinates\nfz\n"));
    put(folder, "mod_folder", "budget", mods(2, "-- name: Loop\nwhile true do end\n", "fz\n"));

    // Relay traffic: (sender, length, bytes) records after a flags byte.
    auto hello = [](unsigned char sender, int role, const char* code) {
        // The length byte 16 covers what follows it: four letters, the 1, the role, two zeros and
        // the eight characters of the code.
        std::string s = {static_cast<char>(sender), 16, 'V', 'X', 'R', 'C', 1, static_cast<char>(role), 0, 0};
        s.append(code, 8);
        return s;
    };
    auto datagram = [](unsigned char sender, const std::string& body) {
        // The length is a single byte, so a body may hold at most 255 bytes.
        return std::string{static_cast<char>(sender), static_cast<char>(body.size())} + body;
    };
    put(folder, "relay_datagram", "a-session",
        std::string(1, '\0') + hello(0, 0, "ROOM0001") + hello(1, 1, "ROOM0001") + hello(2, 1, "ROOM0001") +
            datagram(0, "MP2L from the parent") + datagram(1, "SYN1 from a child") + hello(1, 1, "OTHER002") +
            datagram(40, "unseated") + hello(3, 0, "ROOM0001"));
    put(folder, "relay_datagram", "pair-only",
        std::string(1, '\x80') + hello(0, 0, "PAIR0001") + hello(1, 1, "PAIR0001") + hello(2, 1, "PAIR0001") +
            datagram(1, "to the parent"));
    // The explicit length 16 keeps the zeros inside the bodies. The first differs from a hello in
    // the byte after VXRC (2, not 1), the second in its role, 7.
    put(folder, "relay_datagram", "bad-hellos",
        std::string(1, '\0') + datagram(5, std::string("VXRC\x02\x00\x00\x00ROOMBAD1", 16)) +
            datagram(6, std::string("VXRC\x01\x07\x00\x00ROOMBAD2", 16)));
    return g_ok;
}
