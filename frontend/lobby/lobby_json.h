// frontend/lobby: the strict JSON reader of the lobby's documents (server
// replies, relay discovery replies, the server profile) and the quoter of the
// JSON the lobby writes.
//
// It takes only what those documents need: integers that fit in 32 bits (no
// fraction, no exponent), strings of printable text, objects with unique keys,
// arrays, true, false and null, nested at most 25 levels, in at most 65536
// bytes. Any other text fails the whole document; no partial tree is returned.
// Stateless apart from the shared null value; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frontend/lobby/lobby_error.h"

enum JsonKind : std::int32_t {
    kJsonNull = 0,
    kJsonString = 1,
    kJsonInteger = 2,
    kJsonBoolean = 3,
    kJsonObject = 4,
    kJsonArray = 5,
};

struct JsonValue {
    std::int32_t kind = kJsonNull;
    std::string text;           // a string's value
    std::int32_t number = 0;    // an integer's value; 1 or 0 for true or false
    std::map<std::string, JsonValue> members;  // byte-wise ordered, keys unique
    std::vector<JsonValue> items;              // in document order
};

constexpr std::size_t kJsonDocumentLimit = 65536;
constexpr int kJsonDepthLimit = 25;

// Parses one whole document. Throws LobbyError: "Server response too large"
// past kJsonDocumentLimit bytes, "Invalid server response" for anything else.
JsonValue json_parse_document(const std::string& text);
// The member `key` of an object; the shared null value when it is missing or
// `value` is not an object.
const JsonValue& json_get(const JsonValue& value, const std::string& key);
// The string's text; empty for any other kind.
std::string json_as_string(const JsonValue& value);
// `text` as a JSON string: a backslash before each double quote and backslash,
// nothing else escaped. Throws LobbyError "Use printable letters and numbers"
// for a byte outside 32..126.
std::string json_quote(const std::string& text);
