/*
 * Reads a Lua chunk's text without running it and reports the names it uses and those outside the
 * fixed lists. The text is cut into tokens, a first pass collects the names the chunk declares
 * itself, and scan then walks the tokens again to sort the other names into screen names, Story
 * members, GD members and unknown ones. On the way it notes entry numbers written as plain digits
 * and whether code follows directly on a call that ends the conversation. It judges by
 * neighbouring tokens, not by a syntax tree.
 */
#include "Data/DialogueVocabulary.h"

#include <cctype>
#include <optional>

#include "Data/Qavrelin2MainStory.h"

namespace q2 {

namespace {

using Names = std::set<std::string, std::less<>>;

enum class Kind { Name, Number, String, Symbol };

struct Token {
    Kind kind;
    std::string text;
};

bool isKeyword(std::string_view word) {
    static const Names keywords{"and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
                                "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
                                "repeat",   "return", "then", "true", "until",  "while"};
    return keywords.count(word) > 0;
}

// Long brackets: [[ ]], [==[ ]==]; returns the end, or npos when unclosed.
std::size_t longBracketEnd(std::string_view s, std::size_t at) {
    // The level is the number of equals signs: "[==[" has level 2 and is closed only by "]==]", so
    // a "]]" inside is passed over. The result is also npos when no second bracket comes, as in
    // "[x", and that is how "--[x" is told from a block comment.
    std::size_t level = 0, i = at + 1;
    while (i < s.size() && s[i] == '=') ++level, ++i;
    if (i >= s.size() || s[i] != '[') return std::string_view::npos;
    const std::string close = "]" + std::string(level, '=') + "]";
    const std::size_t end = s.find(close, i + 1);
    return end == std::string_view::npos ? end : end + close.size();
}

// Enough of Lua's lexer to see names: strings, comments and numbers are skipped over.
std::vector<Token> tokens(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (s.compare(i, 2, "--") == 0) {
            // A comment runs to the end of its line unless a long bracket follows the dashes. When
            // nothing follows them the index falls back to i, a dash, which keeps the read inside
            // the text.
            const std::size_t end =
                s[i + 2 < s.size() ? i + 2 : i] == '[' ? longBracketEnd(s, i + 2) : std::string_view::npos;
            i = end != std::string_view::npos ? end : s.find('\n', i);
            if (i == std::string_view::npos) i = s.size();
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
            out.push_back({Kind::Name, std::string(s.substr(i, j - i))});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Letters are taken along with the digits, so 0x1F is one number and leaves no stray
            // name x1F behind.
            std::size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
            out.push_back({Kind::Number, std::string(s.substr(i, j - i))});
            i = j;
        } else if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != c) j += s[j] == '\\' ? 2 : 1;
            out.push_back({Kind::String, ""});
            i = j + 1;
        } else if (c == '[' && (s.compare(i, 2, "[[") == 0 || s.compare(i, 2, "[=") == 0)) {
            const std::size_t end = longBracketEnd(s, i);
            out.push_back({Kind::String, ""});
            i = end == std::string_view::npos ? s.size() : end;
        } else {
            // Two-character symbols stay whole because later tests look for single ones: ".." must
            // not pass for member access in a..b, nor "==" for the "=" of an assignment.
            static const char* const pairs[] = {"==", "~=", "<=", ">=", "..", "::", "//"};
            std::string symbol(1, c);
            for (const char* p : pairs)
                if (s.compare(i, 2, p) == 0) symbol = p;
            out.push_back({Kind::Symbol, symbol});
            i += symbol.size();
        }
    }
    return out;
}

// An index past the end gives false, and i - 1 at i = 0 wraps round to such an index, so callers
// may look at neighbours without checking bounds.
bool is(const std::vector<Token>& t, std::size_t i, std::string_view text) {
    return i < t.size() && t[i].kind != Kind::String && t[i].text == text;
}

// The chunk's own names: locals, loop variables and parameters, for the whole chunk.
Names declaredNames(const std::vector<Token>& t) {
    Names own;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool opens = is(t, i, "local") || is(t, i, "for");
        if (opens || is(t, i, "function")) {
            std::size_t j = i + 1;
            if (is(t, j, "function")) ++j;
            // For "function a.b:c(x)" the walk steps over a, b and c to the parenthesis and only x
            // is recorded. In "local function f(x)" the local token records f, and the function
            // token, met on the next turn, records x.
            if (!opens) {
                while (j < t.size() && t[j].kind == Kind::Name) j += is(t, j + 1, ".") || is(t, j + 1, ":") ? 2 : 1;
                if (!is(t, j, "(")) continue;
                ++j;
            }
            for (; j < t.size() && t[j].kind == Kind::Name && !isKeyword(t[j].text); j += 2) {
                own.insert(t[j].text);
                if (!is(t, j + 1, ",")) break;
            }
        }
    }
    return own;
}

std::size_t closingParen(const std::vector<Token>& t, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        if (is(t, i, "(")) ++depth;
        if (is(t, i, ")") && --depth == 0) return i;
    }
    return t.size();
}

std::optional<int> wholeAt(const std::vector<Token>& t, std::size_t i) {
    if (i >= t.size() || t[i].kind != Kind::Number) return std::nullopt;
    // Digits alone pass, so 12.5 and 0x10 give nothing. More than nine digits are refused because
    // stoi could then overflow an int.
    for (char c : t[i].text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return t[i].text.size() > 9 ? std::nullopt : std::optional<int>(std::stoi(t[i].text));
}

bool storyHas(std::string_view member) { return Qavrelin2MainStory::declared(member) != nullptr; }

} // namespace

const Names& DialogueVocabulary::screenNames() {
    static const Names names{// the screen
                             "Story", "GD", "currentEntry", "character", "leave", "refresh", "setCurrentDefault",
                             "affectCurrentRelationship", "getCurrentRelationship", "affectSpecificReputation",
                             "getSpecificReputation", "openLocation", "acceptQuest", "completeQuest", "failQuest",
                             "executeMajorEvent", "wrongAnswerToMarco", "waitEffect",
                             // the helpers
                             "max", "min", "roundHalfUp", "MathFunctions", "CalcDistance", "characterNames"};
    return names;
}

const Names& DialogueVocabulary::gameNames() {
    static const Names names{"Towns",
                             "Caravans",
                             "Time",
                             "executeMajorEvent",
                             "affectFactionRelations",
                             "getFactionRelations",
                             "setFactionRelations",
                             "cameFromMode",
                             "setMode",
                             "completeQuest",
                             "acceptQuest",
                             "failQuest",
                             "adultContent",
                             "difficulty",
                             "mapMode",
                             "Story"};
    return names;
}

const Names& DialogueVocabulary::movingNames() {
    static const Names names{"refresh", "waitEffect", "openLocation", "wrongAnswerToMarco"};
    return names;
}

const Names& DialogueVocabulary::endingNames() {
    // setMode is a member of GD while leave is a free name, so this set spans both lists.
    static const Names names{"leave", "setMode"};
    return names;
}

DialogueVocabulary::Uses DialogueVocabulary::scan(std::string_view chunk) {
    Uses uses;
    const std::vector<Token> t = tokens(chunk);
    const Names own = declaredNames(t);
    int braces = 0;
    auto member = [&](std::size_t i) { return i > 0 && (is(t, i - 1, ".") || is(t, i - 1, ":")); };
    auto endsHere = [&](std::size_t call) {
        const std::size_t close = closingParen(t, call);
        const std::size_t next = close + 1;
        // In "if a then leave() end" the token after the call is end and the flag stays; in
        // "leave() refresh()" it is refresh and the flag drops. An unclosed call puts next past
        // the last token and changes nothing.
        if (next < t.size() && !is(t, next, "end") && !is(t, next, "else") && !is(t, next, "elseif"))
            uses.endsLast = false;
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (is(t, i, "{")) ++braces;
        if (is(t, i, "}")) --braces;
        if (t[i].kind != Kind::Name || isKeyword(t[i].text)) continue;
        const std::string& name = t[i].text;
        if (member(i)) {
            // Only the first step from a free root is looked up: in Story.a.b that is a and not b,
            // and in GD.Story.c the c is not taken for a member of the root Story.
            const bool fromRoot = i >= 2 && t[i - 2].kind == Kind::Name && !member(i - 2);
            if (fromRoot && t[i - 2].text == "Story" && !own.count("Story")) {
                if (!storyHas(name)) uses.unknown.push_back("Story has no member '" + name + "'");
                else uses.storyMembers.insert(name);
                // "Story.dialogueDefaults[7] = 120" records 120. The key must be a single token
                // for these offsets to fit.
                if (name == "dialogueDefaults" && is(t, i + 1, "[") && is(t, i + 3, "]") && is(t, i + 4, "="))
                    if (auto entry = wholeAt(t, i + 5)) uses.entryArguments.emplace_back(name, *entry);
            }
            if (fromRoot && t[i - 2].text == "GD" && !own.count("GD")) {
                if (!gameNames().count(name)) uses.unknown.push_back("GD has no member '" + name + "'");
                if (name == "setMode" && is(t, i + 1, "(")) endsHere(i + 1);
            }
            continue;
        }
        // The chunk's own names are passed over before the lists are asked, so a local is neither
        // reported as unknown nor counted as a use of the screen.
        if (own.count(name)) continue;
        if (braces > 0 && (is(t, i - 1, "{") || is(t, i - 1, ",")) && is(t, i + 1, "=")) continue; // a table key
        if (!screenNames().count(name)) {
            uses.unknown.push_back("unknown name '" + name + "'");
            continue;
        }
        uses.screen.insert(name);
        if (name == "leave" && is(t, i + 1, "(")) endsHere(i + 1);
        if (name == "currentEntry" && is(t, i + 1, "="))
            if (auto entry = wholeAt(t, i + 2)) uses.entryArguments.emplace_back(name, *entry);
        if ((name == "setCurrentDefault" || name == "waitEffect" || name == "wrongAnswerToMarco") && is(t, i + 1, "("))
            if (auto entry = wholeAt(t, i + 2)) uses.entryArguments.emplace_back(name, *entry);
        if (name == "openLocation" && is(t, i + 1, "(")) {
            // the third argument, when it is a plain number
            std::size_t j = i + 2;
            // Commas inside nested parentheses do not count: in openLocation(3, max(1, 2), 45) the
            // one in max is met at depth 1, and the loop leaves j on 45. With fewer arguments, the
            // closing parenthesis at depth 0 ends the loop first.
            int commas = 0, depth = 0;
            for (; j < t.size() && commas < 2; ++j) {
                if (is(t, j, "(")) ++depth;
                if (is(t, j, ")") && depth-- == 0) break;
                if (is(t, j, ",") && depth == 0) ++commas;
            }
            if (commas == 2)
                if (auto entry = wholeAt(t, j)) uses.entryArguments.emplace_back(name, *entry);
        }
    }
    return uses;
}

} // namespace q2
