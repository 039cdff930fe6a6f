// The string library's pattern functions with every matcher step charged to the
// state's budget, and string.rep and table.move charged for their copies.
//
// The count hook sees only VM instructions: one call of string.find with a
// backtracking pattern over a long subject runs inside a single instruction for
// minutes, string.rep("", n) loops n times without allocating, and table.move
// of nils walks its whole range without allocating. This is Lua 5.4's matcher
// (lstrlib.c, MIT licence) as written there, with a step count added to the
// matching loops; find, match, gmatch and gsub keep their results and errors.
// It raises with longjmp like the rest of Lua: nothing here has a destructor.
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>

#include "mods/lua/lua_library.h"

#include "mods/lua/lua_sandbox.h"

namespace {

constexpr int kMaxCaptures = 32;  // the library's LUA_MAXCAPTURES
constexpr int kMaxCalls = 200;  // the matcher's recursion depth
// Both markers stand in a capture's len and are negative, so neither can be mistaken for a real
// length, which is zero or more.
constexpr int kCapUnfinished = -1;
constexpr int kCapPosition = -2;
constexpr char kEscape = '%';
// str_find sends a pattern with none of these bytes to the plain search. A lone ')' or ']' is not
// among them, so find looks for it as ordinary text.
constexpr const char* kSpecials = "^$*+?.([%-";
// Steps are charged in batches of this many.
constexpr long long kChargeBatch = 256;

// The ctype functions accept only EOF and values that fit an unsigned char, so a byte of 128 or
// more must not reach them as a negative char.
inline unsigned char uchar(char c) { return static_cast<unsigned char>(c); }

// One matching attempt's state. The pointers lead into Lua strings that the caller must keep
// reachable, on the stack or as upvalues. It has no destructor, so an error may jump past it.
struct MatchState {
    const char* src_init;
    const char* src_end;
    const char* p_end;
    lua_State* L;
    int matchdepth;
    // Captures opened so far, closed or not; entries of capture at or above this index hold
    // leftovers and must not be read.
    unsigned char level;
    struct {
        const char* init;
        std::ptrdiff_t len;
    } capture[kMaxCaptures];
    long long steps;  // not yet charged
};

// The count is cleared before the charge because lua_sandbox_charge may raise and never come back
// here. Callers flush with this once matching is over, so a remainder below one batch is paid too.
void charge_steps(MatchState* ms) {
    long long n = ms->steps;
    ms->steps = 0;
    lua_sandbox_charge(ms->L, n);
}

// Up to 255 steps can stand uncharged between calls, so an overspent budget is noticed at most one
// batch late.
inline void step(MatchState* ms) {
    if (++ms->steps >= kChargeBatch) charge_steps(ms);
}

// Declared early because the expand and capture helpers call match for the rest of the pattern
// while match calls them.
const char* match(MatchState* ms, const char* s, const char* p);

// Turns the digit of a back-reference into an index: '1' gives 0. '0' gives -1 and is refused, as
// is a capture not yet opened or still open, whose length is unknown.
int check_capture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

// Searches downwards so that ')' closes the innermost open capture; with "((a)b)" the first ')'
// closes index 1 and the second index 0.
int capture_to_close(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the place just past one pattern item, where a repetition mark may stand. Reading at
// p_end is allowed, since Lua ends its strings with a zero byte.
const char* class_end(MatchState* ms, const char* p) {
    switch (*p++) {
    case kEscape:
        if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^') p++;
        // The first byte of a set is consumed before ']' is looked for, so in "[]a]" the first ']'
        // is a member and the second closes the set. An escaped byte is skipped as well, so "[%]]"
        // works the same way.
        do {
            if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && p < ms->p_end) p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// Only a class letter reaches the inversion at the end. Other bytes return earlier by plain
// comparison, which is how "%." matches a dot.
int match_class(int c, int cl) {
    int res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;  // deprecated in the library, still answered
    default: return cl == c;
    }
    // An upper-case letter means the complement: for "%D" and '7', isdigit is non-zero and the
    // result becomes 0.
    if (std::isupper(cl)) res = !res;
    return res;
}

// Here p stands on '[' and ec on the closing ']'. A hit returns sig and running out returns its
// opposite, so '^' only has to flip sig.
int match_bracket_class(int c, const char* p, const char* ec) {
    int sig = 1;
    if (*(p + 1) == '^') {
        sig = 0;
        p++;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (match_class(c, uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // Reached only when a byte follows the '-' before ec; in "[a-]" the '-' is therefore
            // an ordinary member. Both ends are compared unsigned, so ranges above 127 keep their
            // order.
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

int single_match(MatchState* ms, const char* s, const char* p, const char* ep) {
    // The end of the subject matches nothing, not even '.', and this is what stops the loops in
    // max_expand and min_expand.
    if (s >= ms->src_end) return 0;
    int c = uchar(*s);
    switch (*p) {
    case '.': return 1;
    case kEscape: return match_class(c, uchar(*(p + 1)));
    case '[': return match_bracket_class(c, p, ep - 1);
    default: return uchar(*p) == c;
    }
}

// Here p stands on the two delimiters after "%b". With "()" on "(a(b)c)d", cont goes 1, 2, 1, 0
// and the result points at 'd'.
const char* match_balance(MatchState* ms, const char* s, const char* p) {
    if (p >= ms->p_end - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms->src_end || *s != *p) return nullptr;
    int b = *p;
    int e = *(p + 1);
    int cont = 1;
    while (++s < ms->src_end) {
        step(ms);
        // The closing byte is tested before the opening one, so when both are the same byte the
        // second occurrence closes the first instead of nesting.
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

// Takes as many items as it can, then gives them back one at a time until the rest matches. For
// "a*ab" on "aaab", i climbs to 3, the rest fails there, and it succeeds at 2.
const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (single_match(ms, s + i, p, ep)) {
        step(ms);
        i++;
    }
    while (i >= 0) {
        // No step is counted in this loop because match counts at least one itself; ep + 1 skips
        // the repetition mark.
        const char* res = match(ms, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return nullptr;
}

const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
    // The rest is tried before another item is taken, giving the shortest match; the call to match
    // also pays for each round.
    for (;;) {
        const char* res = match(ms, s, ep + 1);
        if (res != nullptr) return res;
        if (single_match(ms, s, p, ep)) s++;
        else return nullptr;
    }
}

// For a position capture, what is the final len and no ')' follows; for an ordinary one it marks
// the capture open until end_capture runs.
const char* start_capture(MatchState* ms, const char* s, const char* p, int what) {
    int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = static_cast<unsigned char>(level + 1);
    const char* res = match(ms, s, p);
    // A failed branch must drop its capture, or the next alternative tried by backtracking would
    // number its captures one too high.
    if (res == nullptr) ms->level--;
    return res;
}

const char* end_capture(MatchState* ms, const char* s, const char* p) {
    int l = capture_to_close(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = match(ms, s, p);
    // Reopened on failure, so that another ')' attempt after backtracking finds the capture still
    // waiting to be closed.
    if (res == nullptr) ms->capture[l].len = kCapUnfinished;
    return res;
}

const char* match_capture(MatchState* ms, const char* s, int l) {
    l = check_capture(ms, l);
    std::size_t len = static_cast<std::size_t>(ms->capture[l].len);
    // The room test comes first so that memcmp stays inside the subject. A position capture's -2
    // turns into a huge size here, so a back-reference to one fails.
    if (static_cast<std::size_t>(ms->src_end - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

// Returns the end of the match, or null. Plain items loop through init without using depth;
// captures, repetitions and the first try of '?' recurse. The depth starts at 200, so the 201st
// nested call raises.
const char* match(MatchState* ms, const char* s, const char* p) {
    if (ms->matchdepth-- == 0) luaL_error(ms->L, "pattern too complex");
init:
    // Placed after the label so that each pattern item costs a step, whether reached by a call or
    // by a jump.
    step(ms);
    if (p != ms->p_end) {
        switch (*p) {
        case '(':
            if (*(p + 1) == ')') s = start_capture(ms, s, p + 2, kCapPosition);
            else s = start_capture(ms, s, p + 1, kCapUnfinished);
            break;
        case ')':
            s = end_capture(ms, s, p + 1);
            break;
        case '$':
            // Only a '$' at the very end of the pattern is an anchor; elsewhere it is an ordinary
            // byte.
            if (p + 1 != ms->p_end) goto dflt;
            s = (s == ms->src_end) ? s : nullptr;
            break;
        case kEscape:
            switch (*(p + 1)) {
            case 'b':
                s = match_balance(ms, s, p + 2);
                if (s != nullptr) {
                    // Skips '%', 'b' and both delimiters.
                    p += 4;
                    goto init;
                }
                break;
            case 'f': {
                p += 2;
                if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* ep = class_end(ms, p);
                // The subject's edges count as a zero byte, so a frontier can hold at its first
                // and last place. With "%f[%w]" on " the" it holds at 't': the space is outside
                // the set and 't' is inside.
                char previous = (s == ms->src_init) ? '\0' : *(s - 1);
                char current = (s < ms->src_end) ? *s : '\0';
                if (!match_bracket_class(uchar(previous), p, ep - 1) && match_bracket_class(uchar(current), p, ep - 1)) {
                    // Only p moves: a frontier consumes nothing.
                    p = ep;
                    goto init;
                }
                s = nullptr;
                break;
            }
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                s = match_capture(ms, s, uchar(*(p + 1)));
                if (s != nullptr) {
                    p += 2;
                    goto init;
                }
                break;
            default:
                goto dflt;
            }
            break;
        default:
        dflt: {
            const char* ep = class_end(ms, p);
            if (!single_match(ms, s, p, ep)) {
                // The item does not match here, but these three marks accept zero occurrences, so
                // matching goes on after the mark.
                if (*ep == '*' || *ep == '?' || *ep == '-') {
                    p = ep + 1;
                    goto init;
                }
                s = nullptr;
            } else {
                switch (*ep) {
                case '?': {
                    const char* res = match(ms, s + 1, ep + 1);
                    if (res != nullptr) {
                        s = res;
                    } else {
                        // The try that consumed the byte failed, so the item counts as absent;
                        // jumping instead of calling saves a level of depth.
                        p = ep + 1;
                        goto init;
                    }
                    break;
                }
                case '+':
                    // single_match already accepted the first byte, so '+' is '*' from the next
                    // one.
                    s = max_expand(ms, s + 1, p, ep);
                    break;
                case '*':
                    s = max_expand(ms, s, p, ep);
                    break;
                case '-':
                    s = min_expand(ms, s, p, ep);
                    break;
                default:
                    s++;
                    p = ep;
                    goto init;
                }
            }
            break;
        }
        }
    }
    // Gives back the level taken on entry. An error skips this, which is harmless since each
    // attempt starts from a reset depth.
    ms->matchdepth++;
    return s;
}

// With no captures, index 0 stands for the whole match. When the result is kCapPosition, the
// 1-based position has already been pushed and the caller must not push cap as text.
std::ptrdiff_t get_onecapture(MatchState* ms, int i, const char* s, const char* e, const char** cap) {
    if (i >= ms->level) {
        if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
        *cap = s;
        return e - s;
    }
    std::ptrdiff_t capl = ms->capture[i].len;
    *cap = ms->capture[i].init;
    if (capl == kCapUnfinished) luaL_error(ms->L, "unfinished capture");
    else if (capl == kCapPosition) lua_pushinteger(ms->L, (ms->capture[i].init - ms->src_init) + 1);
    return capl;
}

void push_onecapture(MatchState* ms, int i, const char* s, const char* e) {
    const char* cap;
    std::ptrdiff_t l = get_onecapture(ms, i, s, e, &cap);
    if (l != kCapPosition) lua_pushlstring(ms->L, cap, static_cast<std::size_t>(l));
}

int push_captures(MatchState* ms, const char* s, const char* e) {
    // A null s, passed by find, suppresses the whole match, since find has already pushed its
    // bounds.
    int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
    // Up to 32 values may be pushed, more than the 20 free slots Lua guarantees a C function.
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++) push_onecapture(ms, i, s, e);
    return nlevels;
}

// strpbrk stops at a zero byte, so the pattern is checked piece by piece. For "a\0%d", of length
// 4, the first piece is "a", upto becomes 2, and the second piece is found to hold '%'.
bool no_specials(const char* p, std::size_t l) {
    std::size_t upto = 0;
    do {
        if (std::strpbrk(p + upto, kSpecials) != nullptr) return false;
        upto += std::strlen(p + upto) + 1;
    } while (upto <= l);
    return true;
}

// A plain search, charged for every place it tries and the bytes it compares.
const char* counted_memfind(MatchState* ms, const char* s1, std::size_t l1, const char* s2, std::size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    // A 40-byte needle costs 1 + 2 = 3 steps a try.
    const long long per_try = 1 + static_cast<long long>(l2 / 16);
    // From here l2 is the length after the needle's first byte and l1 the number of possible
    // starts: 10 and 3 become 8 starts and 2 bytes, so memcmp cannot run past the subject.
    l2--;
    l1 = l1 - l2;
    while (l1 > 0) {
        const char* init = static_cast<const char*>(std::memchr(s1, *s2, l1));
        if (init == nullptr) {
            ms->steps += static_cast<long long>(l1 / 16);
            break;
        }
        ms->steps += per_try + (init - s1) / 16;
        if (ms->steps >= kChargeBatch) charge_steps(ms);
        init++;
        if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= static_cast<std::size_t>(init - s1);
        s1 = init;
    }
    return nullptr;
}

void prep_state(MatchState* ms, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    ms->L = L;
    ms->matchdepth = kMaxCalls;
    // The start of the whole subject, not of the search, because position captures and the
    // frontier test count from it.
    ms->src_init = s;
    ms->src_end = s + ls;
    ms->p_end = p + lp;
    ms->level = 0;
    ms->steps = 0;
}

// Needed before each attempt, because captures of the previous one may remain; steps is left
// alone, so the cost adds up across attempts.
void reprep_state(MatchState* ms) {
    ms->level = 0;
    ms->matchdepth = kMaxCalls;
}

// Gives a 1-based start. With len 5, -2 becomes 4 through unsigned wrap-around, -9 is clamped to
// 1, and a positive value is not limited, so callers compare it with the length.
std::size_t posrelat_i(lua_Integer pos, std::size_t len) {
    if (pos > 0) return static_cast<std::size_t>(pos);
    if (pos == 0) return 1;
    if (pos < -static_cast<lua_Integer>(len)) return 1;
    return len + static_cast<std::size_t>(pos) + 1;
}

int find_aux(lua_State* L, bool find) {
    std::size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = posrelat_i(luaL_optinteger(L, 3, 1), ls) - 1;
    // A start just past the last byte is allowed, so find("abc", "", 4) succeeds and returns 4 and
    // 3.
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    MatchState ms;
    if (find && (lua_toboolean(L, 4) || no_specials(p, lp))) {
        prep_state(&ms, L, s, ls, p, lp);
        const char* s2 = counted_memfind(&ms, s + init, ls - init, p, lp);
        charge_steps(&ms);
        if (s2) {
            lua_pushinteger(L, (s2 - s) + 1);
            lua_pushinteger(L, static_cast<lua_Integer>((s2 - s) + lp));
            return 2;
        }
    } else {
        const char* s1 = s + init;
        bool anchor = (*p == '^');
        if (anchor) {
            p++;
            lp--;
        }
        prep_state(&ms, L, s, ls, p, lp);
        // Starts run up to and including src_end, where an empty match is still possible; an
        // anchored pattern gets one attempt.
        do {
            reprep_state(&ms);
            const char* res = match(&ms, s1, p);
            if (res != nullptr) {
                charge_steps(&ms);
                if (find) {
                    lua_pushinteger(L, (s1 - s) + 1);
                    // res lies one past the match, so its offset is already the 1-based last
                    // position: "l+" in "hello" gives 3 and 4.
                    lua_pushinteger(L, res - s);
                    return push_captures(&ms, nullptr, nullptr) + 2;
                }
                return push_captures(&ms, s1, res);
            }
        } while (s1++ < ms.src_end && !anchor);
        charge_steps(&ms);
    }
    luaL_pushfail(L);
    return 1;
}

int str_find(lua_State* L) { return find_aux(L, true); }
int str_match(lua_State* L) { return find_aux(L, false); }

struct GMatchState {
    const char* src;
    const char* p;
    // End of the previous match; a match ending there again is refused, which keeps an empty match
    // from repeating after a longer one.
    const char* lastmatch;
    MatchState ms;
};

int gmatch_aux(lua_State* L) {
    GMatchState* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that made it, so errors and
    // results must go to the caller's state.
    gm->ms.L = L;
    gm->ms.steps = 0;
    for (const char* src = gm->src; src <= gm->ms.src_end; src++) {
        reprep_state(&gm->ms);
        const char* e = match(&gm->ms, src, gm->p);
        if (e != nullptr && e != gm->lastmatch) {
            gm->src = gm->lastmatch = e;
            charge_steps(&gm->ms);
            return push_captures(&gm->ms, src, e);
        }
    }
    charge_steps(&gm->ms);
    return 0;
}

int str_gmatch(lua_State* L) {
    std::size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = posrelat_i(luaL_optinteger(L, 3, 1), ls) - 1;
    // Leaves just the subject and pattern below the userdata, so the three become upvalues 1 to 3.
    // The first two keep alive the strings that the state points into.
    lua_settop(L, 2);
    GMatchState* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
    // One past src_end, so the iterator's loop never runs and its first call returns nothing.
    if (init > ls) init = ls + 1;
    prep_state(&gm->ms, L, s, ls, p, lp);
    gm->src = s + init;
    // A leading '^' is not stripped here, so match treats it as an ordinary byte.
    gm->p = p;
    gm->lastmatch = nullptr;
    lua_pushcclosure(L, gmatch_aux, 3);
    return 1;
}

void add_s(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    std::size_t l;
    lua_State* L = ms->L;
    const char* news = lua_tolstring(L, 3, &l);
    const char* p;
    while ((p = static_cast<const char*>(std::memchr(news, kEscape, l))) != nullptr) {
        step(ms);
        luaL_addlstring(b, news, static_cast<std::size_t>(p - news));
        p++;
        // A '%' at the end of the replacement meets the terminating zero byte here and falls
        // through to the error.
        if (*p == kEscape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        } else if (std::isdigit(uchar(*p))) {
            const char* cap;
            std::ptrdiff_t resl = get_onecapture(ms, *p - '1', s, e, &cap);
            if (resl == kCapPosition) luaL_addvalue(b);
            else luaL_addlstring(b, cap, static_cast<std::size_t>(resl));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
        }
        // For "a%1b", p is now at offset 2, so 3 of the 4 bytes are consumed and "b" remains.
        l -= static_cast<std::size_t>(p + 1 - news);
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

int add_value(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int tr) {
    lua_State* L = ms->L;
    switch (tr) {
    case LUA_TFUNCTION: {
        // Settled before the script's function runs, so that its instructions draw on a budget
        // already reduced by the matching.
        charge_steps(ms);
        lua_pushvalue(L, 3);
        int n = push_captures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        push_onecapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        add_s(ms, b, s, e);
        return 1;
    }
    // False or nil keeps the matched text and reports no change. Either way the value leaves the
    // stack, as the buffer needs the stack level with where it was.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        return 0;
    }
    if (!lua_isstring(L, -1)) return luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return 1;
}

int str_gsub(lua_State* L) {
    std::size_t srcl, lp;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* lastmatch = nullptr;
    int tr = lua_type(L, 3);
    // The default is the most matches possible: one before each byte and one at the end, so an
    // empty pattern on "abc" gives 4.
    lua_Integer max_s = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    bool anchor = (*p == '^');
    lua_Integer n = 0;
    int changed = 0;
    MatchState ms;
    luaL_Buffer b;
    luaL_argexpected(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                     "string/function/table");
    luaL_buffinit(L, &b);
    if (anchor) {
        p++;
        lp--;
    }
    prep_state(&ms, L, src, srcl, p, lp);
    while (n < max_s) {
        reprep_state(&ms);
        const char* e = match(&ms, src, p);
        // A match ending where the last one did is refused, and one byte is copied instead so that
        // the loop advances. "%w*" on "abc" thus counts 1 match, not a second empty one at the
        // end.
        if (e != nullptr && e != lastmatch) {
            n++;
            changed = add_value(&ms, &b, src, e, tr) | changed;
            src = lastmatch = e;
        } else if (src < ms.src_end) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    charge_steps(&ms);
    // When each replacement kept its text, the subject itself is returned and the buffer dropped;
    // n still counts those matches.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, static_cast<std::size_t>(ms.src_end - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

// string.rep: one unit of budget per eight copies (an empty string repeated
// costs time as a long one does), then the library's own.
int str_rep(lua_State* L) {
    std::size_t l = 0, lsep = 0;
    luaL_checklstring(L, 1, &l);
    // Read before any charge, so a wrong argument raises its error without costing budget.
    const lua_Integer n = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &lsep);
    // A result the library finds too large it refuses at once: not charged.
    const bool too_large = n > 0 && l + lsep > 0 &&
                           (l + lsep < l || l + lsep > static_cast<std::size_t>(INT_MAX) / static_cast<std::size_t>(n));
    // 100 copies cost 13 units. The bytes of the result are charged apart, by the allocator as its
    // memory grows.
    if (n > 1 && !too_large) lua_sandbox_charge(L, n / 8 + 1);
    // Upvalue 1 is the library's function, stored by wrap_field; it goes below the arguments,
    // which pass on unchanged.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// table.move: one unit of budget per element moved, then the library's own.
// The range checks are the library's, made here so that they name this
// function as the library's do.
int tab_move(lua_State* L) {
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    const lua_Integer t = luaL_checkinteger(L, 4);
    if (e >= f) {
        // Ensures that the element count e - f + 1 fits a lua_Integer. The sum is formed only when
        // f is zero or negative, so it cannot overflow.
        luaL_argcheck(L, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
        const lua_Integer n = e - f;
        // Written as a subtraction because t + n could itself overflow.
        luaL_argcheck(L, t <= LUA_MAXINTEGER - n, 4, "destination wrap around");
        // Moving 2 to 5 costs 4 units. An empty range, with e below f, skips the checks and the
        // charge.
        lua_sandbox_charge(L, n + 1);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Replaces t[name] by the closure `fn` over the old value.
void wrap_field(lua_State* L, const char* table, const char* name, lua_CFunction fn) {
    lua_getglobal(L, table);
    lua_getfield(L, -1, name);
    // Takes the old function off the stack as upvalue 1, where str_rep and tab_move look for it.
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

}  // namespace

// The string and table libraries must be open already, since their tables are changed in place;
// open_libraries therefore calls this last. Methods such as s:find change too, because the string
// metatable indexes the same table.
void lua_sandbox_install_counted(lua_State* L) {
    static const luaL_Reg kPatterns[] = {
        {"find", str_find}, {"match", str_match}, {"gmatch", str_gmatch}, {"gsub", str_gsub}, {nullptr, nullptr}};
    lua_getglobal(L, LUA_STRLIBNAME);
    luaL_setfuncs(L, kPatterns, 0);
    lua_pop(L, 1);
    wrap_field(L, LUA_STRLIBNAME, "rep", str_rep);
    wrap_field(L, LUA_TABLIBNAME, "move", tab_move);
}
