// The shape of the program, read from its sources: which layer includes
// which, where the platform's libraries may be seen, that no step of the
// game stands in for its owner as a named no-op, and who writes the message
// record's fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = HS_SOURCE_DIR;

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every source file under a folder, as a path relative to the root.
std::vector<fs::path> SourcesIn(const std::string& folder) {
    std::vector<fs::path> out;
    if (!fs::exists(kRoot / folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(kRoot / folder)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) out.push_back(fs::relative(e.path(), kRoot));
    }
    return out;
}

std::vector<std::string> ProjectIncludes(const std::string& text) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, include)) out.push_back(m[1]);
    }
    return out;
}

std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// The layers from the bottom up; a folder includes its own layer and those
// below it. The game's records lie under everything that acts on them; the
// text is drawn into the scene's frame, the script drives both, the system
// screens open over the script, and the composition root wires them all.
const std::vector<std::set<std::string>> kLayers = {
    {"host"}, {"platform", "resources"}, {"state"}, {"text"}, {"scene"}, {"script"}, {"screens"}, {"app"},
};

int LayerOf(const std::string& folder) {
    for (size_t i = 0; i < kLayers.size(); ++i)
        if (kLayers[i].count(folder)) return int(i);
    return -1;
}

TEST(Wiring, EachLayerIncludesOnlyTheLayersBelowIt) {
    int files = 0;
    for (const auto& layer : kLayers) {
        for (const std::string& folder : layer) {
            for (const fs::path& file : SourcesIn(folder)) {
                // Code only the tools and the tests use lives under host/tools.
                if (file.string().rfind("host/tools/", 0) == 0) continue;
                ++files;
                for (const std::string& inc : ProjectIncludes(Read(kRoot / file))) {
                    const int to = LayerOf(TopFolder(inc));
                    EXPECT_TRUE(to >= 0 && to <= LayerOf(folder)) << file.string() << " includes " << inc;
                }
            }
        }
    }
    EXPECT_GT(files, 100) << "the sources were not found under " << kRoot;
}

// Units (a header and its source) of one folder may lean on each other in
// pairs, but no longer loop: a ring of three or more is a knot no one can
// read a unit of alone.
TEST(Wiring, NoUnitsOfOneFolderIncludeEachOtherInALoopOfMoreThanTwo) {
    std::map<std::string, std::set<std::string>> edges;  // unit -> units of its folder it includes
    for (const auto& layer : kLayers) {
        for (const std::string& folder : layer) {
            for (const fs::path& file : SourcesIn(folder)) {
                const std::string unit = (file.parent_path() / file.stem()).string();
                edges[unit];
                for (const std::string& inc : ProjectIncludes(Read(kRoot / file))) {
                    const fs::path target(inc);
                    const std::string to = (target.parent_path() / target.stem()).string();
                    if (to != unit && target.parent_path() == file.parent_path()) edges[unit].insert(to);
                }
            }
        }
    }
    // Tarjan's strongly connected components.
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> loops;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        for (const std::string& w : edges[v]) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v]) return;
        std::vector<std::string> component;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            component.push_back(w);
        } while (w != v);
        if (component.size() > 2) loops.push_back(component);
    };
    std::vector<std::string> units;
    for (const auto& [unit, to] : edges) units.push_back(unit);
    for (const std::string& unit : units)
        if (!index.count(unit)) visit(unit);
    for (const auto& loop : loops) {
        std::string names;
        for (const std::string& unit : loop) names += " " + unit;
        ADD_FAILURE() << "units including each other in a loop of " << loop.size() << ":" << names;
    }
    EXPECT_GT(edges.size(), 100u);
}

// The shell runs the game through the interface the composition root hands
// it. Its program (start-up, the frame loop) is the composition root's to
// call, and the game never includes either: a game file that does could call
// back into the loop that runs it.
TEST(Wiring, TheGameSeesNeitherTheShellsProgramNorTheInterfaceItIsRunThrough) {
    const std::set<std::string> shellProgram = {"platform/app.h"};
    const std::set<std::string> shellInterface = {"platform/app.h", "platform/shell_game.h"};
    int files = 0;
    for (const std::string folder : {"host", "platform", "resources", "state", "script", "scene", "text", "screens"}) {
        const bool game = folder != "host" && folder != "platform";
        for (const fs::path& file : SourcesIn(folder)) {
            if (file == fs::path("platform/app.cpp")) continue;  // the program itself
            ++files;
            for (const std::string& inc : ProjectIncludes(Read(kRoot / file))) {
                EXPECT_FALSE((game ? shellInterface : shellProgram).count(inc)) << file.string() << " includes " << inc;
            }
        }
    }
    EXPECT_GT(files, 100) << "the sources were not found under " << kRoot;
}

TEST(Wiring, OnlyTheHostSeesTheSystemLibraries) {
    static const std::regex system(
        R"re(^\s*#\s*include\s*<(SDL|ft2build|freetype|fontconfig|libav|libsw|alsa/|gtk/|gdk/|glib|gio/))re");
    for (const std::string folder :
         {"platform", "resources", "state", "script", "scene", "text", "screens", "app", "tools", "tests", "bench", "fuzz"}) {
        for (const fs::path& file : SourcesIn(folder)) {
            std::istringstream lines(Read(kRoot / file));
            for (std::string line; std::getline(lines, line);)
                EXPECT_FALSE(std::regex_search(line, system)) << file.string() << ": " << line;
        }
    }
}

// A step of the game is made by calling its owner. A named stand-in that
// does nothing (an empty body, or one that only returns a constant) hides a
// forgotten connection: the callers believe the step was made. The host and
// the platform may hold such bodies where the desktop has nothing to do; the
// game's own layers hold none, and no header of stand-ins comes back.
TEST(Wiring, NoStepOfTheGameIsANamedNoOp) {
    for (const std::string folder : {"host", "platform", "resources", "state", "text", "scene", "script", "screens",
                                     "app"})
        for (const fs::path& file : SourcesIn(folder)) {
            EXPECT_EQ(file.filename().string().find("pending"), std::string::npos) << file.string();
            EXPECT_EQ(Read(kRoot / file).find("namespace pending"), std::string::npos) << file.string();
        }

    // A function head on one line: a return type, the name (perhaps
    // qualified), the parameters, then the opening brace.
    static const std::regex head(R"re(^[ \t]*(inline[ \t]+|static[ \t]+|constexpr[ \t]+)*[A-Za-z_][\w:<>*& \t]*[ \t*&])re"
                                 R"re(((\w+::)*\w+)[ \t]*\([^;{)]*\)[ \t]*(const[ \t]*)?(noexcept[ \t]*)?(override[ \t]*)?\{)re");
    static const std::regex constantBody(R"re(^\s*(return\s+(false|true|nullptr|-?[0-9]+[uU]?)\s*;\s*)?\})re");
    static const std::set<std::string> notFunctions = {"if", "for", "while", "switch", "catch", "return"};
    int heads = 0;
    for (const std::string folder : {"state", "text", "scene", "script", "screens", "app"})
        for (const fs::path& file : SourcesIn(folder)) {
            const std::string text = Read(kRoot / file);
            size_t lineStart = 0;
            while (lineStart < text.size()) {
                size_t lineEnd = text.find('\n', lineStart);
                if (lineEnd == std::string::npos) lineEnd = text.size();
                const std::string line = text.substr(lineStart, lineEnd - lineStart);
                const size_t brace = line.find('{');
                std::smatch m;
                // The regex runs only on lines that can hold a head: over the
                // whole tree it is slow in a sanitizer build.
                if (brace != std::string::npos && line.find('(') < brace && line.find('=') == std::string::npos &&
                    std::regex_search(line, m, head) && !notFunctions.count(m[2].str())) {
                    ++heads;
                    const size_t bodyStart = lineStart + size_t(m.position(0) + m.length(0));
                    const std::string body = text.substr(bodyStart, 200);
                    EXPECT_FALSE(std::regex_search(body, constantBody)) << file.string() << ": " << m[2].str()
                        << " does nothing: call the step's owner where it is called, or give the step to its "
                           "owner with what it really does";
                }
                lineStart = lineEnd + 1;
            }
        }
    EXPECT_GT(heads, 500) << "the function heads were not found";
}

// ---- Who writes the message record -------------------------------------------

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The source with its comments and the insides of its string and character
// literals blanked (same length, same lines): a write quoted in a comment or
// a string is no write.
std::string Blanked(const std::string& text) {
    std::string s = text;
    const size_t n = s.size();
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            if (s[k] != '\n') s[k] = ' ';
    };
    size_t i = 0;
    while (i < n) {
        if (s.compare(i, 2, "//") == 0) {
            const size_t e = std::min(s.find('\n', i), n);
            blank(i, e);
            i = e;
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t close = s.find("*/", i + 2);
            const size_t e = close == std::string::npos ? n : close + 2;
            blank(i, e);
            i = e;
        } else if (s[i] == '"' && i > 0 && s[i - 1] == 'R') {
            const size_t open = s.find('(', i);
            const std::string end = ")" + s.substr(i + 1, open - i - 1) + "\"";
            const size_t close = s.find(end, open);
            const size_t e = close == std::string::npos ? n : close + end.size();
            blank(i + 1, e - 1);
            i = e;
        } else if (s[i] == '"' || (s[i] == '\'' && !(i > 0 && IsWordChar(s[i - 1])))) {
            const char quote = s[i];
            size_t k = i + 1;
            while (k < n && s[k] != quote && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return s;
}

size_t SkipSpace(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}
// Just past the last character before i that is not a space.
size_t BackOverSpace(const std::string& s, size_t i) {
    while (i > 0 && std::isspace(static_cast<unsigned char>(s[i - 1]))) --i;
    return i;
}
std::string WordAt(const std::string& s, size_t i) {
    size_t e = i;
    while (e < s.size() && IsWordChar(s[e])) ++e;
    return s.substr(i, e - i);
}
bool WholeWordAt(const std::string& s, size_t i, size_t length) {
    return (i == 0 || !IsWordChar(s[i - 1])) && (i + length >= s.size() || !IsWordChar(s[i + length]));
}
// The number and the text of the line holding position p.
int LineOf(const std::string& s, size_t p) { return int(std::count(s.begin(), s.begin() + long(p), '\n')) + 1; }
std::string LineAt(const std::string& s, size_t p) {
    const size_t start = s.rfind('\n', p) == std::string::npos ? 0 : s.rfind('\n', p) + 1;
    return s.substr(start, std::min(s.find('\n', p), s.size()) - start);
}

// A name through which the record can be written: the record itself (its
// writable object g_messageRecord, and g_messageState, should that view ever
// lose its const), an accessor handing out the record (written `Name()`), a
// reference or pointer that is not const. It holds over [from, to).
struct RecordName {
    std::string name;
    size_t from = 0, to = 0;
    bool parameter = false;
};

std::vector<RecordName> RecordNames(const std::string& s) {
    const size_t n = s.size();
    // Brace and parenthesis depth before each character.
    std::vector<int> brace(n + 1, 0), paren(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        brace[i + 1] = brace[i] + (s[i] == '{') - (s[i] == '}');
        paren[i + 1] = paren[i] + (s[i] == '(') - (s[i] == ')');
    }
    auto closingBrace = [&](size_t open) {  // the '}' closing the block opened at `open`
        for (size_t j = open + 1; j < n; ++j)
            if (s[j] == '}' && brace[j] == brace[open] + 1) return j;
        return n;
    };
    auto blockEnd = [&](size_t at) {  // the end of the block holding `at`
        for (size_t j = at; j < n; ++j)
            if (s[j] == '}' && brace[j] == brace[at]) return j;
        return n;
    };
    auto statementEnd = [&](size_t at) {
        for (size_t j = at; j < n; ++j)
            if (s[j] == ';' && brace[j] == brace[at] && paren[j] <= paren[at]) return j + 1;
        return n;
    };

    std::vector<RecordName> names = {{"g_messageState", 0, n, false}, {"g_messageRecord", 0, n, false}};
    auto bind = [&](const std::string& name, size_t at) {
        if (paren[at] == 0) {
            names.push_back({name, statementEnd(at), blockEnd(at), false});
            return;
        }
        // A parameter: its function's body, or the statement of a braceless loop.
        size_t j = at;
        while (j < n && !(s[j] == ')' && paren[j] == paren[at])) ++j;
        size_t k = SkipSpace(s, j + 1);
        while (k < n && (IsWordChar(s[k]) || s[k] == '-' || s[k] == '>' || s[k] == ':' || std::isspace(
                                                                                             static_cast<unsigned char>(s[k]))))
            ++k;
        if (k >= n || s[k] == ';' || s[k] == ',' || s[k] == ')') return;  // a declaration only
        if (s[k] == '{')
            names.push_back({name, k, closingBrace(k), true});
        else
            names.push_back({name, j + 1, statementEnd(j + 1), true});
    };
    for (size_t p = s.find("MessageState"); p != std::string::npos; p = s.find("MessageState", p + 1)) {
        if (!WholeWordAt(s, p, 12)) continue;
        size_t q = SkipSpace(s, p + 12);
        if (q >= n || (s[q] != '&' && s[q] != '*') || (q + 1 < n && s[q + 1] == '&')) continue;
        const size_t before = BackOverSpace(s, p);
        if (before >= 5 && s.compare(before - 5, 5, "const") == 0) continue;
        q = SkipSpace(s, q + 1);
        const std::string name = WordAt(s, q);
        if (name.empty() || name == "const") continue;
        const size_t after = SkipSpace(s, q + name.size());
        if (after < n && s[after] == '(') {
            if (s[SkipSpace(s, after + 1)] == ')') names.push_back({name + "()", after, n, false});
            continue;
        }
        bind(name, q);
    }
    // `auto&` or `auto*` bound to one of the names above.
    const size_t known = names.size();
    for (size_t p = s.find("auto"); p != std::string::npos; p = s.find("auto", p + 1)) {
        if (!WholeWordAt(s, p, 4)) continue;
        size_t q = SkipSpace(s, p + 4);
        if (q >= n || (s[q] != '&' && s[q] != '*')) continue;
        q = SkipSpace(s, q + 1);
        const std::string name = WordAt(s, q);
        size_t r = SkipSpace(s, q + name.size());
        if (name.empty() || r >= n || s[r] != '=' || s[r + 1] == '=') continue;
        r = SkipSpace(s, r + 1);
        if (s[r] == '&') r = SkipSpace(s, r + 1);
        for (size_t k = 0; k < known; ++k)
            if (s.compare(r, names[k].name.size(), names[k].name) == 0 &&
                s[SkipSpace(s, r + names[k].name.size())] != '.') {
                bind(name, q);
                break;
            }
    }
    return names;
}

struct MessageWrite {
    int line = 0;
    std::string text;
    std::string field;  // empty for the whole record
};

// The writes to the message record in one source: a field assigned,
// stepped, its address taken or bound to a reference or pointer that is not
// const, an array field handed on whole (it turns into a pointer that can be
// written through), or the whole record assigned. Reads through const views
// are not looked at, and neither is a member function of the record (its
// reset). With `parametersMayWrite`, writes through the record a function is
// handed are the function's own work and pass.
std::vector<MessageWrite> MessageWrites(const std::string& source, const std::set<std::string>& arrays,
                                        bool parametersMayWrite) {
    const std::string s = Blanked(source);
    const size_t n = s.size();
    std::map<size_t, std::string> found;  // where each write's name stands, and its field
    for (const RecordName& r : RecordNames(s)) {
        if (r.parameter && parametersMayWrite) continue;
        const std::string& name = r.name;
        for (size_t p = s.find(name, r.from); p != std::string::npos && p < r.to; p = s.find(name, p + 1)) {
            if (p > 0 && (IsWordChar(s[p - 1]) || s[p - 1] == '.' || (s[p - 1] == '>' && p >= 2 && s[p - 2] == '-'))) continue;
            if (name.back() != ')' && p + name.size() < n && IsWordChar(s[p + name.size()])) continue;
            size_t q = SkipSpace(s, p + name.size());
            if (q >= n) continue;
            const size_t b = BackOverSpace(s, p);  // just past what stands before the name
            if (s[q] == '=' && s[q + 1] != '=') {
                found[p] = "";  // the whole record
                continue;
            }
            if (s[q] != '.' && s.compare(q, 2, "->") != 0) continue;
            q = SkipSpace(s, q + (s[q] == '.' ? 1 : 2));
            // The field and what follows it: indexes and members.
            std::string last;
            bool indexed = false;
            for (;;) {
                last = WordAt(s, q);
                if (last.empty()) break;
                indexed = false;
                q = SkipSpace(s, q + last.size());
                while (q < n && s[q] == '[') {
                    int depth = 0;
                    do {
                        depth += (s[q] == '[') - (s[q] == ']');
                        ++q;
                    } while (q < n && depth > 0);
                    indexed = true;
                    q = SkipSpace(s, q);
                }
                if (q < n && s[q] == '.') {
                    q = SkipSpace(s, q + 1);
                    continue;
                }
                break;
            }
            if (last.empty() || (q < n && s[q] == '(')) continue;  // a member function
            bool write = false;
            // Assigned or stepped after the field.
            static const char* const kAssign[] = {"<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "|=", "&=", "^=",
                                                  "++",  "--"};
            for (const char* op : kAssign) write |= s.compare(q, std::strlen(op), op) == 0;
            write |= s[q] == '=' && s[q + 1] != '=';
            // Stepped, or its address taken, before the name.
            if (b >= 2 && (s.compare(b - 2, 2, "++") == 0 || s.compare(b - 2, 2, "--") == 0)) write = true;
            if (b >= 1 && s[b - 1] == '&' && !(b >= 2 && s[b - 2] == '&')) {
                const size_t c = BackOverSpace(s, b - 1);
                if (c == 0 || !(IsWordChar(s[c - 1]) || s[c - 1] == ')' || s[c - 1] == ']')) write = true;
            }
            // Bound to a reference or a pointer that is not const.
            if (b >= 2 && s[b - 1] == '=' && std::string("=!<>+-*/%|&^").find(s[b - 2]) == std::string::npos) {
                size_t k = BackOverSpace(s, b - 1);
                while (k > 0 && IsWordChar(s[k - 1])) --k;
                k = BackOverSpace(s, k);
                if (k >= 1 && (s[k - 1] == '&' || s[k - 1] == '*') && !(k >= 2 && s[k - 2] == '&')) {
                    size_t start = k;
                    while (start > 0 && std::string(";{}(").find(s[start - 1]) == std::string::npos) --start;
                    const std::string declaration = s.substr(start, k - start);
                    bool isConst = false;
                    for (size_t c = declaration.find("const"); c != std::string::npos;
                         c = declaration.find("const", c + 1))
                        isConst |= WholeWordAt(declaration, c, 5);
                    if (!isConst) write = true;
                }
            }
            // An array handed on whole (its size read is no write).
            if (arrays.count(last) && !indexed) {
                size_t k = b;
                while (k > 0 && (s[k - 1] == '(' || std::isspace(static_cast<unsigned char>(s[k - 1])))) --k;
                if (!(k >= 6 && s.compare(k - 6, 6, "sizeof") == 0)) write = true;
            }
            if (write) found[p] = last;
        }
    }
    std::vector<MessageWrite> writes;
    for (const auto& [p, field] : found) writes.push_back({LineOf(source, p), LineAt(source, p), field});
    return writes;
}

// The array fields of the record and of the ruby records in it, read from
// the record's header.
std::set<std::string> MessageArrayFields() {
    const std::string header = Read(kRoot / "state/message_state.h");
    static const std::regex array(R"re((\w+)\[[^\]]+\]\s*=\s*\{\})re");
    std::set<std::string> names;
    for (const char* record : {"struct RubyRecord {", "struct MessageState {"}) {
        const size_t from = header.find(record);
        if (from == std::string::npos) continue;
        const std::string body = header.substr(from, header.find("\n};", from) - from);
        for (std::sregex_iterator m(body.begin(), body.end(), array), end; m != end; ++m) names.insert((*m)[1]);
    }
    return names;
}

TEST(Wiring, TheMessageWriteFinderSeesEachKindOfWrite) {
    const std::set<std::string> arrays = MessageArrayFields();
    for (const char* name : {"text", "speaker", "waitValue", "layoutWord", "lineBytes", "ruby", "reading"})
        EXPECT_TRUE(arrays.count(name)) << name << " is not among the record's arrays";
    const struct {
        const char* source;
        int writes;
    } kCases[] = {
        {"void F() { g_messageState.skipMode = 0; }", 1},
        {"void F() { hs::g_messageState.skipMode = 0; }", 1},
        {"void F() { if (g_messageState.skipMode == 0 && g_messageState.readSkip <= 1) G(); }", 0},
        {"void F() { MessageState& m = g_messageState; m.windowHidden = !m.windowHidden; }", 1},
        {"void F() { const MessageState& m = g_messageState; if (m.skipMode != 0) G(m.text); }", 0},
        {"void F() { auto& m = g_messageState; m.skipMode |= 1; }", 1},
        {"void F(MessageState& m) { ++m.rubyCount; }", 1},
        {"void F(MessageState& m) { m.ruby[m.rubyCount++].startByte += 2; }", 2},
        {"void F(MessageState* m) { m->clearRequest = 1; }", 1},
        {"void F(MessageState& m, const MessageState& kept) { m = kept; }", 1},
        {"MessageState& Msg() { return g_messageState; }\nvoid F() { Msg().clearRequest = 1; }", 1},
        {"const MessageState& Msg() { return g_messageState; }\nvoid F() { G(Msg().text); }", 0},
        {"void F() { std::memcpy(g_messageState.text + 3, p, n); }", 1},
        {"void F() { Count(text, g_messageState.lineBytes); }", 1},
        {"void F() { n = sizeof g_messageState.text + sizeof(g_messageState.speaker); }", 0},
        {"void F(MessageState& m) { G(m.ruby[0].reading); }", 1},
        {"void F() { int32_t& wait = g_messageState.waitValue[3]; }", 1},
        {"void F() { const int32_t& wait = g_messageState.waitValue[3]; }", 0},
        {"void F() { int32_t* mode = &g_messageState.skipMode; }", 1},
        {"void F() { G(&g_messageState.skipMode); }", 1},
        {"void F() { n = a & g_messageState.skipMode; }", 0},
        {"void F() { g_messageState.Reset(); }", 0},
        {"void F() { MessageState& m = g_messageState; G(m); }\nvoid H(Other& m) { m.skipMode = 1; }", 0},
        {"void F(MessageState& m);\nvoid H(Other& m) { m.skipMode = 1; }", 0},
        {"void F() { other.g_messageState_.skipMode = 1; x.m.skipMode = 1; }", 0},
        {"// g_messageState.skipMode = 1;\nvoid F() { G(\"g_messageState.skipMode = 1\"); }", 0},
        {"void F() { g_messageRecord.waitingForClick = 0; }", 1},
        {"void F() { MessageState& m = g_messageRecord; m.messageActive = 1; }", 1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(int(MessageWrites(c.source, arrays, false).size()), c.writes) << c.source;
    const std::vector<MessageWrite> fields =
        MessageWrites("void F(MessageState& m, const MessageState& kept) { m.ruby[2].startByte = 1; m = kept; }", arrays,
                      false);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].field, "startByte") << "the last name written is the field";
    EXPECT_EQ(fields[1].field, "") << "the whole record";
    EXPECT_TRUE(MessageWrites("void F(MessageState& m) { m.revealedBytes = 0; }", arrays, true).empty())
        << "the text processing writes the record it is handed";
    EXPECT_EQ(MessageWrites("void F(MessageState& m) { g_messageState.clearRequest = 1; }", arrays, true).size(), 1u)
        << "but not the one on screen by name";
}

// The message on screen changes through its transitions
// (state/message_transitions), which the routers, the frame tick, the
// instructions, the window's drawing and the system screens call. Besides
// them only the record's own header and source (its reset and its sync,
// which reads a save into it) write its fields, and the text subsystem's
// processing of the message (building its text and attributes, laying out
// its lines, revealing it) writes the record it is handed, never the one on
// screen by name; whether the message is shown and waits for the click is
// switched by the transitions alone, the processing only reads it. (The
// compiler already refuses any write, whole or by field, from a unit that
// sees the message only through its const view: see the next test.)
TEST(Wiring, OnlyTheMessagesTransitionsAndItsTextProcessingWriteItsFields) {
    const std::set<std::string> record = {"state/message_state.h", "state/message_state.cpp",
                                          "state/message_transitions.cpp"};
    const std::set<std::string> textProcessing = {"text/message_pipeline.cpp", "text/line_layout.cpp",
                                                  "text/typewriter.cpp"};
    const std::set<std::string> lifeCycle = {"messageActive", "waitingForClick"};
    const std::set<std::string> arrays = MessageArrayFields();
    int readers = 0;
    for (const std::string folder :
         {"host", "platform", "resources", "state", "text", "scene", "script", "screens", "app"}) {
        for (const fs::path& file : SourcesIn(folder)) {
            if (record.count(file.generic_string())) continue;
            const std::string source = Read(kRoot / file);
            if (source.find("MessageState") == std::string::npos && source.find("g_messageState") == std::string::npos)
                continue;
            ++readers;
            const bool processing = textProcessing.count(file.generic_string()) != 0;
            for (const MessageWrite& w : MessageWrites(source, arrays, processing))
                ADD_FAILURE() << file.string() << ":" << w.line << " writes the message: " << w.text
                              << "\n  (name the change in state/message_transitions.h and call it)";
            if (!processing) continue;
            for (const MessageWrite& w : MessageWrites(source, arrays, false))
                if (lifeCycle.count(w.field))
                    ADD_FAILURE() << file.string() << ":" << w.line << " switches the message's life-cycle: " << w.text
                                  << "\n  (name the change in state/message_transitions.h and call it)";
        }
    }
    EXPECT_GT(readers, 30) << "the message's readers were not found under " << kRoot;
}

// ---- Who holds the message record writable -------------------------------------

// Where in `source` a cast takes the const off the message on screen: a
// const_cast naming the record or its type, or an old-style cast to a
// pointer or reference that is not const, put before the record.
std::vector<MessageWrite> ConstCastsOfTheMessage(const std::string& source) {
    static const std::regex cast(
        R"re(const_cast\s*<[^>]*\bMessageState\b|const_cast\s*<[^>]*>\s*\(\s*&?\s*(hs::)?g_messageState\b|)re"
        R"re(\((?!\s*const\b)[\w:\s]*[&*]\s*\)\s*\(?\s*&?\s*(hs::)?g_messageState\b)re");
    const std::string s = Blanked(source);
    std::vector<MessageWrite> casts;
    for (std::sregex_iterator m(s.begin(), s.end(), cast), end; m != end; ++m) {
        const size_t p = size_t(m->position(0));
        casts.push_back({LineOf(source, p), LineAt(source, p), ""});
    }
    return casts;
}

// Where a unit holding the writable record does anything with it but hand it
// to one of the unit's own functions that take a record first
// (`Process(g_messageRecord, ...)`).
std::vector<MessageWrite> OtherUsesOfTheWritableMessage(const std::string& source) {
    static const std::regex takesARecord(R"re(\b(\w+)\s*\(\s*(hs::)?MessageState\s*&)re");
    const std::string s = Blanked(source);
    std::set<std::string> own;
    for (std::sregex_iterator m(s.begin(), s.end(), takesARecord), end; m != end; ++m) own.insert((*m)[1]);
    const std::string name = "g_messageRecord";
    std::vector<MessageWrite> uses;
    for (size_t p = s.find(name); p != std::string::npos; p = s.find(name, p + 1)) {
        if (!WholeWordAt(s, p, name.size())) continue;
        const size_t b = BackOverSpace(s, p), after = SkipSpace(s, p + name.size());
        bool handed = false;
        if (b >= 1 && s[b - 1] == '(' && after < s.size() && (s[after] == ',' || s[after] == ')')) {
            const size_t e = BackOverSpace(s, b - 1);
            size_t k = e;
            while (k > 0 && IsWordChar(s[k - 1])) --k;
            handed = own.count(s.substr(k, e - k)) != 0;
        }
        if (!handed) uses.push_back({LineOf(source, p), LineAt(source, p), ""});
    }
    return uses;
}

TEST(Wiring, TheWritableMessageFindersSeeEachWayAround) {
    const struct {
        const char* source;
        int casts;
    } kCasts[] = {
        {"void F() { std::memset((void*)&g_messageState, 0, n); }", 1},
        {"void F() { std::memset((void *) (&hs::g_messageState), 0, n); }", 1},
        {"void F() { ((MessageState&)g_messageState).skipMode = 1; }", 1},
        {"void F() { const_cast<MessageState&>(g_messageState).skipMode = 1; }", 1},
        {"void F() { auto& m = const_cast<Record&>(g_messageState); }", 1},
        {"void F() { Take(*const_cast<MessageState*>(&view)); }", 1},
        {"void F() { n = std::memcmp((const void*)&g_messageState, p, n); }", 0},
        {"void F() { if (a && (b & c)) G(g_messageState); }", 0},
        {"// (void*)&g_messageState\nvoid F() { G(\"const_cast<MessageState&>\"); }", 0},
    };
    for (const auto& c : kCasts) EXPECT_EQ(int(ConstCastsOfTheMessage(c.source).size()), c.casts) << c.source;

    const std::string own = "void Step(MessageState& m, int n) { m.revealedBytes = n; }\n"
                            "void Wipe(hs::MessageState &m) { m.Reset(); }\n";
    const struct {
        const char* use;
        int others;
    } kUses[] = {
        {"void G() { Step(g_messageRecord, 3); Wipe( g_messageRecord ); }", 0},
        {"void G() { hs::Wipe(hs::g_messageRecord); }", 1},  // only a bare hand-off counts
        {"void G() { g_messageRecord.revealedBytes = 0; }", 1},
        {"void G() { std::memset(&g_messageRecord, 0, sizeof g_messageRecord); }", 2},
        {"void G(MessageState& other) { std::swap(g_messageRecord, other); }", 1},
        {"void G() { ReadRecord(in, g_messageRecord); }", 1},
        {"void G() { MessageState& m = g_messageRecord; Step(m, 1); }", 1},
        {"void G() { Other(g_messageRecord); }", 1},
        {"// Step(g_messageRecord) g_messageRecord.x = 1\nvoid G() {}", 0},
    };
    for (const auto& c : kUses)
        EXPECT_EQ(int(OtherUsesOfTheWritableMessage(own + c.use).size()), c.others) << c.use;
}

// Every unit but the record's own sees the message on screen as
// g_messageState, a const view, so the compiler refuses a write from it,
// whole or by field, through its address or a call. The record is writable
// through g_messageRecord only in its own units (its reset and sync, its
// transitions) and in the text processing that builds and reveals the
// message in place, which hands it to its own functions and does nothing else
// with it; no other writable record of the message is declared, and no cast
// takes the const away.
TEST(Wiring, OnlyTheMessagesOwnUnitsHoldItWritable) {
    const std::string header = Blanked(Read(kRoot / "state/message_state.h"));
    EXPECT_TRUE(std::regex_search(header, std::regex(R"re(extern\s+const\s+MessageState\s*&\s*g_messageState\s*;)re")))
        << "state/message_state.h hands everyone a const view of the message on screen";
    const std::set<std::string> holders = {"state/message_record.h", "state/message_state.cpp",
                                           "state/message_transitions.cpp", "text/message_pipeline.cpp",
                                           "text/typewriter.cpp"};
    const std::set<std::string> processing = {"text/message_pipeline.cpp", "text/typewriter.cpp"};
    static const std::regex declared(R"re(\bextern\s+(hs::)?MessageState\s*[&*]?\s*\w+\s*;)re");
    std::set<std::string> held;
    int files = 0;
    for (const std::string folder :
         {"host", "platform", "resources", "state", "text", "scene", "script", "screens", "app"}) {
        for (const fs::path& file : SourcesIn(folder)) {
            ++files;
            const std::string name = file.generic_string();
            const std::string source = Read(kRoot / file);
            const std::string s = Blanked(source);
            bool holds = false;
            for (size_t p = s.find("g_messageRecord"); p != std::string::npos && !holds;
                 p = s.find("g_messageRecord", p + 1))
                holds = WholeWordAt(s, p, 15);
            if (holds) held.insert(name);
            if (holds && !holders.count(name))
                ADD_FAILURE() << name << " holds the message writable: read g_messageState and change it through "
                                         "state/message_transitions.h";
            if (name != "state/message_record.h" && std::regex_search(s, declared))
                ADD_FAILURE() << name << " declares a writable message record of its own";
            for (const MessageWrite& c : ConstCastsOfTheMessage(source))
                ADD_FAILURE() << name << ":" << c.line << " casts the const off the message: " << c.text;
            if (processing.count(name))
                for (const MessageWrite& u : OtherUsesOfTheWritableMessage(source))
                    ADD_FAILURE() << name << ":" << u.line << " does more with the writable message than hand it to "
                                  << "its own processing: " << u.text;
        }
    }
    EXPECT_GT(files, 100) << "the sources were not found under " << kRoot;
    EXPECT_EQ(held, holders) << "the writable record is declared, defined and used where it was";
}

}  // namespace
