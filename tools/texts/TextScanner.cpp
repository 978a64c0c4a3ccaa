#include "TextScanner.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace halvane::texts {

namespace {

enum class Kind { Identifier, String, Number, Punct };

struct Token {
    Kind kind;
    std::string text;  // identifier, punctuation, or the decoded string
    int line = 0;      // first line
    int lastLine = 0;  // last line (joined literals may span several)
};

struct LineComment {
    int line;
    std::string text;
};

struct Lexed {
    std::vector<Token> tokens;
    std::vector<LineComment> comments;
};

void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Decodes the body of an ordinary string literal (between the quotes).
std::string decodeEscapes(const std::string& body) {
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c != '\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        char e = body[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            unsigned long v = 0;
            while (i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1])))
                v = v * 16 + std::stoul(std::string(1, body[++i]), nullptr, 16);
            out += char(v & 0xFF);
            break;
        }
        case 'u':
        case 'U': {
            const size_t n = e == 'u' ? 4 : 8;
            unsigned long v = 0;
            for (size_t k = 0; k < n && i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1])); ++k)
                v = v * 16 + std::stoul(std::string(1, body[++i]), nullptr, 16);
            appendUtf8(out, v);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned v = unsigned(e - '0');
                for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
                    v = v * 8 + unsigned(body[++i] - '0');
                out += char(v & 0xFF);
            } else {
                out += e;  // \" \' \\ \?
            }
        }
    }
    return out;
}

Lexed lex(const std::string& s) {
    Lexed out;
    int line = 1;
    size_t i = 0;
    const size_t n = s.size();
    auto push = [&](Kind kind, std::string text, int first) {
        // Adjacent string literals are one literal.
        if (kind == Kind::String && !out.tokens.empty() && out.tokens.back().kind == Kind::String) {
            out.tokens.back().text += text;
            out.tokens.back().lastLine = line;
            return;
        }
        out.tokens.push_back({kind, std::move(text), first, line});
    };
    bool lineStart = true;
    while (i < n) {
        char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Preprocessor lines (with their continuations) hold no display text.
        if (lineStart && c == '#') {
            while (i < n && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            size_t end = s.find('\n', i);
            if (end == std::string::npos) end = n;
            out.comments.push_back({line, s.substr(i + 2, end - i - 2)});
            i = end;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            if (end == std::string::npos) end = n;
            line += int(std::count(s.begin() + long(i), s.begin() + long(std::min(end, n)), '\n'));
            i = std::min(n, end + 2);
            continue;
        }
        if (isIdentStart(c)) {
            size_t j = i;
            while (j < n && isIdentChar(s[j])) ++j;
            std::string word = s.substr(i, j - i);
            // Literal prefixes: u8"", u"", U"", L"", R"()" and their mixes.
            const bool stringPrefix = word == "u8" || word == "u" || word == "U" || word == "L" || word == "R" ||
                                      word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (stringPrefix && j < n && s[j] == '"') {
                const int first = line;
                if (word.back() == 'R') {
                    size_t open = s.find('(', j);
                    if (open == std::string::npos) break;
                    const std::string delimiter = ")" + s.substr(j + 1, open - j - 1) + "\"";
                    size_t close = s.find(delimiter, open);
                    if (close == std::string::npos) close = n;
                    std::string body = s.substr(open + 1, close - open - 1);
                    line += int(std::count(body.begin(), body.end(), '\n'));
                    push(Kind::String, body, first);
                    i = std::min(n, close + delimiter.size());
                } else {
                    i = j;  // the quote is read below
                    size_t k = i + 1;
                    while (k < n && s[k] != '"' && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
                    push(Kind::String, decodeEscapes(s.substr(i + 1, k - i - 1)), first);
                    i = std::min(n, k + 1);
                }
                continue;
            }
            out.tokens.push_back({Kind::Identifier, word, line, line});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            while (j < n && (isIdentChar(s[j]) || s[j] == '.' || s[j] == '\'' ||
                             ((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E' || s[j - 1] == 'p' || s[j - 1] == 'P'))))
                ++j;
            out.tokens.push_back({Kind::Number, s.substr(i, j - i), line, line});
            i = j;
            continue;
        }
        if (c == '"') {
            size_t k = i + 1;
            while (k < n && s[k] != '"' && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            push(Kind::String, decodeEscapes(s.substr(i + 1, std::min(k, n) - i - 1)), line);
            i = std::min(n, k + 1);
            continue;
        }
        if (c == '\'') {
            size_t k = i + 1;
            while (k < n && s[k] != '\'' && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            out.tokens.push_back({Kind::Number, s.substr(i, std::min(k + 1, n) - i), line, line});
            i = std::min(n, k + 1);
            continue;
        }
        if (c == ':' && i + 1 < n && s[i + 1] == ':') {
            out.tokens.push_back({Kind::Punct, "::", line, line});
            i += 2;
            continue;
        }
        if (c == '-' && i + 1 < n && s[i + 1] == '>') {
            out.tokens.push_back({Kind::Punct, "->", line, line});
            i += 2;
            continue;
        }
        out.tokens.push_back({Kind::Punct, std::string(1, c), line, line});
        ++i;
    }
    return out;
}

bool is(const std::vector<Token>& t, size_t i, const char* text) {
    return i < t.size() && t[i].kind != Kind::String && t[i].text == text;
}

// The index of the bracket closing the one at `open`, or t.size().
size_t matching(const std::vector<Token>& t, size_t open) {
    const std::string o = t[open].text;
    const std::string c = o == "(" ? ")" : o == "{" ? "}" : "]";
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].kind != Kind::Punct) continue;
        if (t[i].text == o) ++depth;
        else if (t[i].text == c && --depth == 0) return i;
    }
    return t.size();
}

bool isMarker(const std::string& comment) {
    size_t k = comment.find_first_not_of(" \t/");
    return k != std::string::npos && comment.compare(k, 11, "localisable") == 0;
}

// The top-level comma-separated parts of the bracket group at `open`, as
// [begin, end) token ranges.
std::vector<std::pair<size_t, size_t>> arguments(const std::vector<Token>& t, size_t open) {
    std::vector<std::pair<size_t, size_t>> parts;
    const size_t close = matching(t, open);
    int depth = 0, angle = 0;
    size_t begin = open + 1;
    for (size_t k = open + 1; k <= close && k < t.size(); ++k) {
        if (is(t, k, "(") || is(t, k, "[") || is(t, k, "{")) ++depth;
        if (is(t, k, ")") || is(t, k, "]") || is(t, k, "}")) --depth;
        if (is(t, k, "<")) ++angle;
        if (is(t, k, ">") && angle > 0) --angle;
        if (k == close || (depth == 0 && angle == 0 && is(t, k, ","))) {
            if (k > begin) parts.push_back({begin, k});
            begin = k + 1;
        }
    }
    return parts;
}

// Functions of the file that hand one of their text parameters straight to
// localized(), with that parameter's position.
std::map<std::string, size_t> wrappersOf(const std::vector<Token>& t) {
    std::map<std::string, size_t> wrappers;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Kind::Identifier || !is(t, i + 1, "(") || t[i].text == "localized") continue;
        const size_t close = matching(t, i + 1);
        if (close >= t.size()) continue;
        size_t body = close + 1;
        while (is(t, body, "const") || is(t, body, "noexcept")) ++body;
        if (!is(t, body, "{")) continue;
        const size_t end = matching(t, body);
        const auto parameters = arguments(t, i + 1);
        for (size_t p = 0; p < parameters.size(); ++p) {
            const auto [begin, last] = parameters[p];
            if (last < begin + 2 || t[last - 1].kind != Kind::Identifier) continue;
            bool textual = false;
            for (size_t k = begin; k < last; ++k)
                if (is(t, k, "char") || is(t, k, "string") || is(t, k, "QString") || is(t, k, "string_view"))
                    textual = true;
            if (!textual) continue;
            const std::string& parameter = t[last - 1].text;
            for (size_t k = body; k + 3 < end; ++k)
                if (is(t, k, "localized") && is(t, k + 1, "(") && t[k + 2].kind == Kind::Identifier &&
                    t[k + 2].text == parameter && is(t, k + 3, ")")) {
                    wrappers[t[i].text] = p;
                    break;
                }
        }
    }
    return wrappers;
}

// A struct with fields marked localisable.
struct MarkedStruct {
    std::string name;                   // short name, e.g. "Kind"
    std::vector<std::string> qualifier; // enclosing classes, e.g. {"DarkroomAdjustmentLayer"}
    std::string file;
    std::set<size_t> fieldIndexes;
    std::set<std::string> fieldNames;
};

bool startsMemberFunction(const std::vector<Token>& t, size_t begin, size_t paren) {
    // `void (Engine::*pick)()` and `void (*f)()` are data members.
    if (is(t, paren + 1, "*") || is(t, paren + 1, "&")) return false;
    if (t.size() > paren + 3 && t[paren + 1].kind == Kind::Identifier && is(t, paren + 2, "::") && is(t, paren + 3, "*"))
        return false;
    return paren > begin;
}

void collectStructs(const std::vector<Token>& t, const std::vector<LineComment>& comments, const std::string& file,
                    std::vector<MarkedStruct>& out) {
    std::set<int> markerLines;
    for (const LineComment& c : comments)
        if (isMarker(c.text)) markerLines.insert(c.line);
    if (markerLines.empty()) return;

    struct Scope {
        std::string name;
        size_t close;
    };
    std::vector<Scope> scopes;
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        while (!scopes.empty() && i > scopes.back().close) scopes.pop_back();
        if (!(is(t, i, "struct") || is(t, i, "class")) || t[i + 1].kind != Kind::Identifier) continue;
        size_t open = i + 2;
        while (open < t.size() && !is(t, open, "{") && !is(t, open, ";") && !is(t, open, "(")) ++open;
        if (!is(t, open, "{")) continue;
        const size_t close = matching(t, open);
        MarkedStruct ms;
        ms.name = t[i + 1].text;
        for (const Scope& s : scopes) ms.qualifier.push_back(s.name);
        ms.file = file;
        scopes.push_back({ms.name, close});

        // The data members in order, one statement at a time.
        size_t field = 0;
        size_t begin = open + 1;
        for (size_t k = open + 1; k < close; ++k) {
            if ((is(t, k, "public") || is(t, k, "private") || is(t, k, "protected")) && is(t, k + 1, ":")) {
                k += 1;
                begin = k + 1;
                continue;
            }
            if (is(t, k, "{")) {
                bool function = false;
                for (size_t p = begin; p < k; ++p)
                    if (is(t, p, "(")) function = startsMemberFunction(t, begin, p) || function;
                const size_t end = matching(t, k);
                if (function || is(t, begin, "struct") || is(t, begin, "class") || is(t, begin, "enum") ||
                    is(t, begin, "union")) {
                    // A member function's body or a nested type: skip it whole.
                    k = end;
                    if (is(t, k + 1, ";")) ++k;
                    begin = k + 1;
                } else {
                    k = end;  // a default member initialiser
                }
                continue;
            }
            if (!is(t, k, ";")) continue;
            const size_t stmtBegin = begin;
            begin = k + 1;
            if (stmtBegin >= k) continue;
            static const std::set<std::string> notData{"static", "using", "typedef", "friend", "enum", "struct",
                                                        "class", "template", "static_assert", "union"};
            if (t[stmtBegin].kind == Kind::Identifier && notData.count(t[stmtBegin].text)) continue;
            bool function = false;
            int angle = 0, declarators = 1;
            std::string lastName;
            std::vector<std::string> names;
            for (size_t p = stmtBegin; p < k; ++p) {
                if (is(t, p, "(")) {
                    if (startsMemberFunction(t, stmtBegin, p)) {
                        function = true;
                        break;
                    }
                    // A pointer to a function: its name is inside the parentheses.
                    const size_t pc = matching(t, p);
                    for (size_t q = p; q < pc; ++q)
                        if (t[q].kind == Kind::Identifier) lastName = t[q].text;
                    names.push_back(lastName);
                    p = pc;
                    while (p + 1 < k && is(t, p + 1, "(")) p = matching(t, p + 1);
                    continue;
                }
                if (is(t, p, "<")) ++angle;
                if (is(t, p, ">")) --angle;
                if (is(t, p, "=")) {  // default value: up to the next declarator
                    while (p + 1 < k && !(angle == 0 && is(t, p + 1, ","))) ++p;
                    continue;
                }
                if (angle == 0 && is(t, p, ",")) {
                    ++declarators;
                    names.push_back(lastName);
                }
                if (t[p].kind == Kind::Identifier) lastName = t[p].text;
            }
            if (function) continue;
            names.push_back(lastName);
            names.resize(size_t(declarators));
            bool marked = false;
            for (int line = t[stmtBegin].line; line <= t[k].line; ++line) marked = marked || markerLines.count(line);
            if (marked)
                for (int d = 0; d < declarators; ++d) {
                    ms.fieldIndexes.insert(field + size_t(d));
                    ms.fieldNames.insert(names[size_t(d)]);
                }
            field += size_t(declarators);
        }
        if (!ms.fieldIndexes.empty()) out.push_back(std::move(ms));
    }
}

struct Found {
    std::string text;
    int line;
};

// Records of an aggregate initialiser: the brace groups holding no further
// braces, each split at its top-level commas.
void collectRecords(const std::vector<Token>& t, size_t open, const MarkedStruct& ms, std::vector<Found>& out) {
    const size_t close = matching(t, open);
    bool nested = false;
    for (size_t k = open + 1; k < close; ++k)
        if (is(t, k, "{")) {
            nested = true;
            collectRecords(t, k, ms, out);
            k = matching(t, k);
        }
    if (nested) return;
    size_t index = 0;
    size_t begin = open + 1;
    int depth = 0;
    for (size_t k = open + 1; k <= close; ++k) {
        if (is(t, k, "(") || is(t, k, "[")) ++depth;
        if (is(t, k, ")") || is(t, k, "]")) --depth;
        if (k != close && !(depth == 0 && is(t, k, ","))) continue;
        // One element: [begin, k).
        if (k > begin) {
            std::string designated;
            size_t value = begin;
            if (is(t, begin, ".") && begin + 2 < k && t[begin + 1].kind == Kind::Identifier && is(t, begin + 2, "=")) {
                designated = t[begin + 1].text;
                value = begin + 3;
            }
            const bool wanted = designated.empty() ? ms.fieldIndexes.count(index) > 0 : ms.fieldNames.count(designated) > 0;
            if (wanted && value + 1 == k && t[value].kind == Kind::String) out.push_back({t[value].text, t[value].line});
        }
        ++index;
        begin = k + 1;
    }
}

void collectInitialisers(const std::vector<Token>& t, const std::string& file, const std::vector<MarkedStruct>& structs,
                         std::vector<Found>& out) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Kind::Identifier) continue;
        if (i > 0 && (is(t, i - 1, "struct") || is(t, i - 1, "class") || is(t, i - 1, "enum"))) continue;
        std::vector<std::string> qualifier;
        for (size_t q = i; q >= 2 && is(t, q - 1, "::") && t[q - 2].kind == Kind::Identifier; q -= 2)
            qualifier.insert(qualifier.begin(), t[q - 2].text);
        const MarkedStruct* match = nullptr;
        int candidates = 0;
        for (const MarkedStruct& ms : structs) {
            if (ms.name != t[i].text) continue;
            ++candidates;
            if (!qualifier.empty()) {
                const size_t n = std::min(qualifier.size(), ms.qualifier.size());
                if (n > 0 && std::equal(qualifier.end() - long(n), qualifier.end(), ms.qualifier.end() - long(n)))
                    match = &ms;
            } else if (ms.file == file) {
                match = &ms;
            }
        }
        if (!match && qualifier.empty() && candidates == 1)
            for (const MarkedStruct& ms : structs)
                if (ms.name == t[i].text) match = &ms;
        if (!match) continue;
        // Up to the opening brace only names, qualifiers, template closers,
        // array bounds and `=` may stand.
        size_t k = i + 1;
        bool named = false;
        for (; k < t.size(); ++k) {
            if (t[k].kind == Kind::Identifier) {
                named = true;
                continue;
            }
            if (t[k].kind == Kind::Number || is(t, k, "::") || is(t, k, ",") || is(t, k, ">") || is(t, k, "<") ||
                is(t, k, "[") || is(t, k, "]") || is(t, k, "="))
                continue;
            break;
        }
        if (!is(t, k, "{")) continue;
        if (!named && !(i > 0 && (is(t, i - 1, "return") || is(t, i - 1, "=") || is(t, i - 1, "(") || is(t, i - 1, ","))))
            continue;
        collectRecords(t, k, *match, out);
        i = matching(t, k);
    }
}

bool hasLetter(const std::string& text) {
    // The letters of format markers (%d, %s) do not count.
    std::string rest = text;
    for (const std::string& marker : formatMarkers(text))
        if (size_t at = rest.find(marker); at != std::string::npos) rest.erase(at, marker.size());
    for (unsigned char c : rest)
        if (std::isalpha(c) || c >= 0x80) return true;
    return false;
}

} // namespace

std::vector<DisplayText> scanSources(const std::vector<SourceFile>& files) {
    std::vector<Lexed> lexed;
    lexed.reserve(files.size());
    for (const SourceFile& f : files) lexed.push_back(lex(f.contents));

    std::vector<MarkedStruct> structs;
    for (size_t f = 0; f < files.size(); ++f) collectStructs(lexed[f].tokens, lexed[f].comments, files[f].name, structs);

    std::map<std::string, DisplayText> byText;
    auto add = [&](const std::string& text, const std::string& file, int line) {
        if (!hasLetter(text)) return;
        DisplayText& d = byText[text];
        d.text = text;
        TextLocation location{file, line};
        for (const TextLocation& l : d.locations)
            if (l.file == file && l.line == line) return;
        d.locations.push_back(location);
    };

    for (size_t f = 0; f < files.size(); ++f) {
        const std::vector<Token>& t = lexed[f].tokens;
        const std::string& file = files[f].name;
        std::map<std::string, size_t> calls = wrappersOf(t);
        calls["localized"] = 0;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != Kind::Identifier || !is(t, i + 1, "(")) continue;
            const auto call = calls.find(t[i].text);
            if (call == calls.end()) continue;
            const auto parts = arguments(t, i + 1);
            if (call->second >= parts.size()) continue;
            for (size_t k = parts[call->second].first; k < parts[call->second].second; ++k)
                if (t[k].kind == Kind::String) add(t[k].text, file, t[k].line);
        }
        std::set<int> markerLines;
        for (const LineComment& c : lexed[f].comments)
            if (isMarker(c.text)) markerLines.insert(c.line);
        for (const Token& token : t) {
            if (token.kind != Kind::String) continue;
            for (int line = token.line; line <= token.lastLine; ++line)
                if (markerLines.count(line)) {
                    add(token.text, file, token.line);
                    break;
                }
        }
        std::vector<Found> found;
        collectInitialisers(t, file, structs, found);
        for (const Found& x : found) add(x.text, file, x.line);
    }

    std::vector<DisplayText> result;
    for (auto& [text, d] : byText) {
        std::sort(d.locations.begin(), d.locations.end(), [](const TextLocation& a, const TextLocation& b) {
            return a.file != b.file ? a.file < b.file : a.line < b.line;
        });
        result.push_back(std::move(d));
    }
    std::sort(result.begin(), result.end(), [](const DisplayText& a, const DisplayText& b) {
        const TextLocation& x = a.locations.front();
        const TextLocation& y = b.locations.front();
        if (x.file != y.file) return x.file < y.file;
        if (x.line != y.line) return x.line < y.line;
        return a.text < b.text;
    });
    return result;
}

std::vector<SourceFile> readSourceTree(const std::string& root, const std::string& base) {
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string ext = it->path().extension().string();
        if (ext == ".cpp" || ext == ".h") paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<SourceFile> files;
    for (const fs::path& p : paths) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream contents;
        contents << in.rdbuf();
        files.push_back({fs::relative(p, base, ec).generic_string(), contents.str()});
    }
    return files;
}

std::vector<std::string> formatMarkers(const std::string& text) {
    std::vector<std::string> markers;
    static const std::string conversions = "diouxXeEfFgGaAcspn@";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 >= text.size()) continue;
        size_t j = i + 1;
        if (text[j] == '%') {
            markers.push_back("%%");
            i = j;
            continue;
        }
        // Qt's numbered arguments: %1 .. %99, optionally %L1.
        size_t k = j + (text[j] == 'L' ? 1 : 0);
        size_t digits = k;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
        if (digits > k && (digits >= text.size() || conversions.find(text[digits]) == std::string::npos)) {
            markers.push_back(text.substr(i, digits - i));
            i = digits - 1;
            continue;
        }
        // printf: flags, width, precision, length, conversion.
        while (j < text.size() && std::string("-+#0").find(text[j]) != std::string::npos) ++j;
        while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.' || text[j] == '*')) ++j;
        while (j < text.size() && std::string("hlLqjzt").find(text[j]) != std::string::npos) ++j;
        if (j < text.size() && conversions.find(text[j]) != std::string::npos) {
            markers.push_back(text.substr(i, j - i + 1));
            i = j;
        }
    }
    std::sort(markers.begin(), markers.end());
    return markers;
}

} // namespace halvane::texts
