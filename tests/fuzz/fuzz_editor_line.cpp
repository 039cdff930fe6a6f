// The editor channel's lines: the input is what a client sends, cut at its
// line feeds as the channel cuts it (lines over 512 bytes dropped). The first
// line goes through the checks of a client's first line (a web request, the
// auth line's form), every line through the command parser. A parsed command
// must be one of the kinds, carry its usage text when it is a reply, and keep
// its actor id within 0..511 when it spawns.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "mods/editor/editor_channel.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    bool first = true;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(start, end - start);
        start = end + 1;
        if (line.size() > kEditorLineBytes) continue;
        if (first) {
            first = false;
            editor_line_looks_like_http(line);
            if (editor_auth_line_well_formed(line)) {
                std::string_view body = line;
                if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
                if (body.size() != 5 + 2 * kEditorTokenBytes || body.substr(0, 5) != "auth ")
                    fuzz_finding("an auth line of another form taken as well formed");
            }
        }
        EditorCommand command;
        std::memset(&command, 0xA5, sizeof command);
        if (!editor_parse_command(line, &command)) continue;
        if (command.kind < kEditorPing || command.kind > kEditorReplyText) fuzz_finding("a command of no kind");
        if (command.kind == kEditorReplyText) {
            const std::size_t n = command.reply ? std::strlen(command.reply) : 0;
            if (n < 5 || std::strncmp(command.reply, "err ", 4) != 0 || command.reply[n - 1] != '\n')
                fuzz_finding("a reply that is not one err line");
        }
        if (command.kind == kEditorObjSpawn && command.actor_id > 511) fuzz_finding("a spawn of actor id past 511");
    }
    return 0;
}
