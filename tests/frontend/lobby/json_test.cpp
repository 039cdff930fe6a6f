// The lobby's JSON reader: what it takes, what it refuses, and the tree it
// builds.
#include <gtest/gtest.h>

#include <string>

#include "frontend/lobby/lobby_json.h"

namespace {

// Feeds text to the lobby's JSON reader and checks either the tree it builds or the refusal it
// throws. Refusals go through parse_error, which turns a LobbyError into its text and gives ""
// when the document was accepted, so a wrongly accepted document shows up as a mismatch with the
// expected message. Accepted documents are checked on the returned JsonValue, by kind first and
// then by number, text, items or members. The last test turns to the quoter and closes the circle
// by reading its output back.
std::string parse_error(const std::string& text) {
    try {
        json_parse_document(text);
    } catch (const LobbyError& e) {
        return e.what();
    }
    return "";
}

// The innermost array is empty yet counts as a level: nested_arrays(2) gives "[[]]", which is two
// levels.
std::string nested_arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The text is a std::string rather than a C string so that a case can carry a NUL byte in its
// middle or at its end.
struct Refused {
    const char* what;
    std::string text;
};

TEST(LobbyJson, RefusesEveryMalformedOrOutOfRangeDocument) {
    // The cases with a NUL give their length, since a plain C string would end at that byte:
    // quote, a, NUL, b, quote makes 5 bytes. In the depth cases a scalar counts as a level too, so
    // "1" inside 25 arrays is the 26th level and is refused just like 26 arrays.
    const Refused cases[] = {
        {"integer one past the top", "2147483648"},
        {"integer one past the bottom", "-2147483649"},
        {"a huge integer", "123456789012345678901234567890"},
        {"a fraction", "1.5"},
        {"an exponent", "1e3"},
        {"a capital exponent", "1E3"},
        {"a minus with no digit", "-"},
        {"a minus before a letter", "-a"},
        {"a duplicate key", R"({"a":1,"a":2})"},
        {"a duplicate key deeper down", R"({"x":{"k":1,"b":2,"k":3}})"},
        {"a trailing comma in an object", R"({"a":1,})"},
        {"a trailing comma in an array", "[1,]"},
        {"a leading comma", "[,1]"},
        {"a key that is no string", "{a:1}"},
        {"a key without a colon", R"({"a" 1})"},
        {"members without a comma", R"({"a":1 "b":2})"},
        {"an open object", R"({"a":1)"},
        {"an open array", "[1,2"},
        {"an open string", "\"abc"},
        {"a raw tab in a string", "\"a\tb\""},
        {"a raw line feed in a string", "\"a\nb\""},
        {"a raw NUL in a string", std::string("\"a\0b\"", 5)},
        {"a NUL after the document", std::string("true\0", 5)},
        {"a form feed as white space", "\f1"},
        {"a u escape with two digits before the quote", "\"\\u41\""},
        {"a u escape with a non-hex digit", "\"\\u00g1\""},
        {"a u escape cut off by the end", "\"\\u00"},
        {"an unknown escape", "\"\\x41\""},
        {"a backslash at the end", "\"\\"},
        {"a cut literal", "tru"},
        {"a misspelt literal", "nul"},
        {"a capital literal", "True"},
        {"a literal followed by a letter", "true x"},
        {"two top-level values", "1 2"},
        {"an empty text", ""},
        {"only white space", " \r\n\t"},
        {"a single quote string", "'a'"},
        {"a comment", "/* x */ 1"},
        {"twenty-six nested arrays", nested_arrays(26)},
        {"a scalar inside twenty-five arrays", std::string(25, '[') + "1" + std::string(25, ']')},
        {"a plus sign", "+1"},
        {"a leading zero run then a point", "00.5"},
        {"a number run into a literal", "1true"},
    };
    // All the refusals share one message, so the message cannot tell which rule fired; the
    // streamed label is what identifies a failing case.
    for (const Refused& c : cases) EXPECT_EQ(parse_error(c.text), "Invalid server response") << c.what;
}

TEST(LobbyJson, ReadsIntegersAtBothEndsOfTheirRange) {
    // The lowest value is written as -2147483647 - 1 because C++ reads -2147483648 as a minus
    // applied to 2147483648, which does not fit a 32-bit int.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"-007", -7},
        {"000", 0},
        {"[0010,1000]", 0},  // checked below
        {"  42  ", 42},
    };
    for (const auto& c : cases) {
        JsonValue v = json_parse_document(c.text);
        // The array row's 0 is a mere placeholder. Its real check is here: leading zeros are
        // dropped from 0010, giving 10, while the zeros inside 1000 must stay.
        if (v.kind == kJsonArray) {
            ASSERT_EQ(v.items.size(), 2u);
            EXPECT_EQ(v.items[0].number, 10);
            EXPECT_EQ(v.items[1].number, 1000);
            continue;
        }
        EXPECT_EQ(v.kind, kJsonInteger) << c.text;
        EXPECT_EQ(v.number, c.value) << c.text;
    }
}

TEST(LobbyJson, ReadsStringsAndTheirEscapes) {
    // Inputs are mostly raw literals, so the backslashes reach the reader untouched. An escape
    // outside printable ASCII becomes one "?" each, hence two for a surrogate pair, whereas raw
    // bytes pass through unchecked, even 0xff, which is never valid UTF-8. The two rows with 007
    // make sure that the dropping of leading zeros for numbers does not reach into strings, also
    // after an escaped quote.
    const struct {
        const char* what;
        std::string text;
        std::string value;
    } cases[] = {
        {"plain", R"("room 1")", "room 1"},
        {"the simple escapes", R"("\"\\\/\b\f\n\r\t")", std::string("\"\\/\b\f\n\r\t")},
        {"a printable u escape", R"("\u0041")", "A"},
        {"a u escape in capitals", R"("\u004A\u004a")", "JJ"},
        {"a u escape for a quote", R"("\u0022")", "\""},
        {"a u escape for a backslash", R"("\u005C")", "\\"},
        {"a u escape beyond ASCII", R"("\u00e9")", "?"},
        {"a u escape for a control byte", R"("\u0000\u001f\u007f")", "???"},
        {"a surrogate pair, not combined", R"("\ud83d\ude00")", "??"},
        {"a lone surrogate", R"("\udc00")", "?"},
        {"raw bytes beyond ASCII as they are", "\"\xc3\xa9\xff\"", "\xc3\xa9\xff"},
        {"a zero run inside a string stays", R"("007")", "007"},
        {"an escaped quote then a zero run", R"("\"007")", "\"007"},
        {"empty", R"("")", ""},
    };
    for (const auto& c : cases) {
        JsonValue v = json_parse_document(c.text);
        EXPECT_EQ(v.kind, kJsonString) << c.what;
        EXPECT_EQ(v.text, c.value) << c.what;
    }
}

TEST(LobbyJson, BuildsTheTreeOfADocument) {
    const JsonValue v = json_parse_document(
        " {\"b\":[1,\"two\",true,false,null,{},[]],\"a\":{\"x\":-5},\"\\u0041\":\"\"}\r\n");
    // These two checks are fatal on purpose: the iterator steps below would run past the end of a
    // smaller map.
    ASSERT_EQ(v.kind, kJsonObject);
    ASSERT_EQ(v.members.size(), 3u);
    // Members are ordered byte-wise.
    auto it = v.members.begin();
    EXPECT_EQ(it->first, "A");
    EXPECT_EQ((++it)->first, "a");
    EXPECT_EQ((++it)->first, "b");
    // The reference points into v, so v has to outlive it.
    const JsonValue& b = json_get(v, "b");
    ASSERT_EQ(b.kind, kJsonArray);
    ASSERT_EQ(b.items.size(), 7u);
    EXPECT_EQ(b.items[0].number, 1);
    EXPECT_EQ(json_as_string(b.items[1]), "two");
    EXPECT_EQ(b.items[2].kind, kJsonBoolean);
    // A boolean keeps its value in number, 1 for true and 0 for false; the kind is what tells it
    // from an integer.
    EXPECT_EQ(b.items[2].number, 1);
    EXPECT_EQ(b.items[3].number, 0);
    EXPECT_EQ(b.items[4].kind, kJsonNull);
    EXPECT_EQ(b.items[5].kind, kJsonObject);
    EXPECT_TRUE(b.items[5].members.empty());
    EXPECT_EQ(b.items[6].kind, kJsonArray);
    EXPECT_TRUE(b.items[6].items.empty());
    EXPECT_EQ(json_get(json_get(v, "a"), "x").number, -5);
}

TEST(LobbyJson, KeysAreComparedByTheirBytes) {
    const JsonValue v = json_parse_document(R"({"k":1,"K":2,"k ":3,"\u00e9":4})");
    // Neither case nor a trailing space is folded away: "k", "K", "k " and the decoded "?" are
    // four separate members.
    EXPECT_EQ(v.members.size(), 4u);
    EXPECT_EQ(json_get(v, "?").number, 4);
    // Two escapes beyond ASCII both read as "?": the second key is a duplicate.
    EXPECT_EQ(parse_error(R"({"\u00e9":4,"\u00e8":5})"), "Invalid server response");
}

TEST(LobbyJson, TwentyFiveNestedLevelsAreTheLimit) {
    JsonValue v = json_parse_document(nested_arrays(25));
    int depth = 0;
    const JsonValue* at = &v;
    // Follows the first item of each array down. The innermost array is counted before the empty
    // check ends the walk, so 25 brackets give a depth of 25.
    while (at->kind == kJsonArray) {
        ++depth;
        if (at->items.empty()) break;
        at = &at->items[0];
    }
    EXPECT_EQ(depth, 25);
    std::string objects;
    // 24 objects and the scalar "1" inside them make 25 levels, the most that is accepted.
    // Wrapping the same text in one more object below puts the scalar on level 26.
    for (int i = 0; i < 24; ++i) objects += "{\"a\":";
    objects += "1";
    for (int i = 0; i < 24; ++i) objects += "}";
    EXPECT_NO_THROW(json_parse_document(objects));
    EXPECT_EQ(parse_error("{\"a\":" + objects + "}"), "Invalid server response");
    // A document far deeper than the limit fails without going deeper itself.
    EXPECT_EQ(parse_error(std::string(60000, '[')), "Invalid server response");
}

TEST(LobbyJson, TheSizeLimitHasItsOwnText) {
    // The limit counts the whole document, quotes included: limit - 2 letters and two quotes come
    // to exactly the limit.
    std::string at_limit = "\"" + std::string(kJsonDocumentLimit - 2, 'x') + "\"";
    EXPECT_EQ(json_parse_document(at_limit).text.size(), kJsonDocumentLimit - 2);
    // A trailing space is allowed by the grammar, so the size alone can be the reason for this
    // refusal.
    std::string past = at_limit + " ";
    EXPECT_EQ(parse_error(past), "Server response too large");
}

TEST(LobbyJson, LiteralsMustStandAlone) {
    // White space may follow a literal; the refused "true x" and "1true" above are the other side
    // of this rule.
    EXPECT_EQ(json_parse_document("true ").number, 1);
    EXPECT_EQ(json_parse_document("false").kind, kJsonBoolean);
    EXPECT_EQ(json_parse_document("null").kind, kJsonNull);
}

TEST(LobbyJson, LookupsOfMissingMembersGiveTheSharedNull) {
    const JsonValue obj = json_parse_document(R"({"a":"x"})");
    const JsonValue str = json_parse_document(R"("a")");
    const JsonValue& missing = json_get(obj, "b");
    EXPECT_EQ(missing.kind, kJsonNull);
    EXPECT_EQ(json_as_string(missing), "");
    // Compares addresses, not contents: a lookup in a value that is no object must hand back the
    // very same null as a missing member does. Callers can thus chain json_get and json_as_string
    // without checking each step.
    EXPECT_EQ(&json_get(str, "a"), &missing);
    EXPECT_EQ(json_as_string(json_get(obj, "a")), "x");
    // A value of another kind reads as an empty string and is not converted to "5".
    EXPECT_EQ(json_as_string(json_parse_document("5")), "");
}

TEST(LobbyJson, QuotesPrintableTextAndRefusesTheRest) {
    EXPECT_EQ(json_quote("Ann"), "\"Ann\"");
    // The quote and the backslash are escaped, while the slash is written as it is.
    EXPECT_EQ(json_quote("a\"b\\c/"), "\"a\\\"b\\\\c/\"");
    EXPECT_EQ(json_quote(""), "\"\"");
    // Covers a control byte, bytes beyond ASCII, DEL and an embedded NUL, whose text again needs
    // its length of 3 spelled out.
    for (const std::string& bad : {std::string("a\tb"), std::string("\xc3\xa9"), std::string("\x7f"),
                                  std::string("a\0b", 3)}) {
        try {
            json_quote(bad);
            // Reached only when json_quote did not throw; the failure is recorded and the loop
            // goes on to the next text.
            ADD_FAILURE() << "quoted a text with an unprintable byte";
        } catch (const LobbyError& e) {
            EXPECT_STREQ(e.what(), "Use printable letters and numbers");
        }
    }
    // What the quoter writes reads back as the same text.
    const std::string text = "say \"hi\" \\o/ {[1,2]}";
    EXPECT_EQ(json_parse_document(json_quote(text)).text, text);
}

}  // namespace
