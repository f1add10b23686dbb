// The shape of the program, read from its sources: which layer includes
// which, where the platform's libraries may be seen, and that every step
// still standing in for a missing owner really has no owner yet.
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

// The steps standing in for owners not built yet may be called from any layer
// of the game, whichever will hold the owner; the header keeps no state and
// includes nothing above the platform.
const std::string kStandIns = "script/pending_steps.h";

TEST(Wiring, EachLayerIncludesOnlyTheLayersBelowIt) {
    int files = 0;
    for (const auto& layer : kLayers) {
        for (const std::string& folder : layer) {
            for (const fs::path& file : SourcesIn(folder)) {
                // Code only the tools and the tests use lives under host/tools.
                if (file.string().rfind("host/tools/", 0) == 0) continue;
                ++files;
                for (const std::string& inc : ProjectIncludes(Read(kRoot / file))) {
                    if (inc == kStandIns && LayerOf(folder) > LayerOf("state")) continue;
                    const int to = LayerOf(TopFolder(inc));
                    EXPECT_TRUE(to >= 0 && to <= LayerOf(folder)) << file.string() << " includes " << inc;
                }
            }
        }
    }
    EXPECT_GT(files, 100) << "the sources were not found under " << kRoot;
    for (const std::string& inc : ProjectIncludes(Read(kRoot / kStandIns)))
        EXPECT_LE(LayerOf(TopFolder(inc)), LayerOf("platform")) << kStandIns << " includes " << inc;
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

// A step in script/pending_steps.h stands for an owner that is not built.
// Once a function of its name is defined in the engine, the callers must call
// it: the pending step is then a forgotten connection.
TEST(Wiring, NoPendingStepHasAnOwnerAlready) {
    const std::string pending = Read(kRoot / "script/pending_steps.h");
    ASSERT_FALSE(pending.empty());
    static const std::regex step(R"re(^inline\s+[\w:<>*&\s]+?\b(\w+)\s*\()re");
    std::vector<std::string> names;
    std::istringstream lines(pending);
    size_t stepLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("inline", 0) == 0) ++stepLines;
        std::smatch m;
        if (std::regex_search(line, m, step)) names.push_back(m[1]);
    }
    // Every step the file defines is read, however few are left.
    ASSERT_GT(stepLines, 0u);
    ASSERT_EQ(names.size(), stepLines);
    // The composition root only hands the game's steps to the shell (its
    // methods share their names); owners live in the subsystems.
    std::string engine;
    for (const std::string folder : {"host", "platform", "resources", "state", "script", "scene", "text", "screens"})
        for (const fs::path& file : SourcesIn(folder))
            if (file != fs::path("script/pending_steps.h")) engine += Read(kRoot / file) + "\n";
    for (const std::string& name : names) {
        // A definition: a return type, the name (perhaps qualified), the
        // parameters and an opening brace, not a call or a declaration.
        const std::regex definition("^[ \\t]*(inline[ \\t]+|static[ \\t]+)?[A-Za-z_][\\w:<>*& \\t]*[ \\t*&]"
                                    "(\\w+::)*" + name + "[ \\t]*\\([^;{)]*\\)[ \\t]*(const[ \\t]*)?(override[ \\t]*)?\\{");
        // The regex runs only from the lines that hold the name: over the
        // whole tree it takes minutes in a sanitizer build.
        bool defined = false;
        for (size_t at = engine.find(name); at != std::string::npos && !defined; at = engine.find(name, at + 1)) {
            const size_t lineStart = engine.rfind('\n', at) + 1;  // npos + 1 == 0
            const std::string window = engine.substr(lineStart, at - lineStart + name.size() + 600);
            defined = std::regex_search(window, definition, std::regex_constants::match_continuous);
        }
        EXPECT_FALSE(defined) << name << " is defined in the engine: call it where pending::" << name
                              << " stands and remove the step";
    }
}

}  // namespace
