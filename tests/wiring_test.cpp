// The shape of the program, read from its sources: which layer includes
// which, where the platform's libraries may be seen, and that no step of the
// game stands in for its owner as a named no-op.
#include <gtest/gtest.h>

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

}  // namespace
