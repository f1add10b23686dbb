// The random-input run: the demo played through the frame harness (the real
// program on the tests' fake host and clock) by a monkey that presses the
// game's keys, moves, clicks, right-clicks and turns the wheel of the mouse,
// works the pad's buttons, hat and sticks, and now and then closes the
// window, toggles the full screen or loses the renderer. Whenever the game
// ends (the quit question answered yes, or a script that quits) it starts
// again; a game left at the title for long is closed and started again too.
//
//   random_play SECONDS [SEED] [--frames-unjudged]
//
// prints the seed first (a random one when none is given): the same seed
// gives the same input, frame by frame, so a failure plays back with it. It
// exits non-zero, saying why, on
//   - any message box the game shows (a script error, a file it cannot read
//     or write): the demo shows none on its own;
//   - a frame slower than 100 ms of wall time (the fake renderer's software
//     drawing left out: a graphics card does that) whose own work (the thread's
//     processor time) took more than half of that, so that a machine busy
//     with other builds cannot fail it; under the sanitizers, or with
//     --frames-unjudged, such frames are only named (the sanitizers slow the
//     program unevenly, and the test command's short runs share the machine with every other
//     test, and time belongs to benchmarks there);
//   - memory a game keeps: the heap in use (under the sanitizers without
//     their quarantine) with a game closed more than 2 MiB above its level
//     before the first game; every run closes at least its last game, so
//     even a short one judges this;
//   - memory that keeps growing: on runs longer than two minutes, the peak
//     of the heap in use over the last minute more than 10 % above its peak
//     over the first, the pictures the system screens keep left out; the
//     resident set is shown beside it;
// and a crash or a sanitizer report ends it on the spot, the seed and the
// last inputs printed before them.
#include "host/cp932.h"
#include "host/window.h"
#include "platform/string_table.h"
#include "screens/screen_pictures.h"
#include "state/script_state.h"
#include "tests/support/frame_harness.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own calls (gcc ships no header for them).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#define HS_RANDOM_PLAY_ASAN 1
#else
#define HS_RANDOM_PLAY_ASAN 0
#include <malloc.h>
#endif

namespace hs::testing {
namespace {

constexpr double kFrameLimitMs = 100.0;
// Frames of 15 ms at the title before the game is closed and started again.
constexpr int kTitleFrames = 2000;
constexpr size_t kRecentSteps = 40;
// How far above its level before the first game the heap in use may stay
// with a game closed.
constexpr long kClosedHeapMarginKiB = 2048;

// The game's keys, weighted: reading on comes most often.
struct WeightedKey {
    KeyCode code;
    int weight;
};
constexpr WeightedKey kKeys[] = {
    {kKeyReturn, 30}, {kKeySpace, 8},    {kKeyEscape, 6},    {kKeyUp, 6},       {kKeyDown, 6},
    {kKeyLeft, 4},    {kKeyRight, 4},    {kKeyPageUp, 3},    {kKeyPageDown, 3}, {kKeyHome, 2},
    {kKeyEnd, 2},     {kKeyTab, 2},      {kKeyLeftCtrl, 4},  {kKeyRightCtrl, 2}, {kKeyF1, 2},
    {kKeyF2, 2},      {kKeyF3, 2},       {kKeyF4, 2},        {kKeyF6, 2},       {kKeyF7, 2},
    {kKeyF8, 2},      {kKeyF9, 2},       {kKeyF10, 1},       {kKeyF11, 1},      {kKeyF12, 1},
    {kKeyPadEnter, 2}, {kKeyPad0, 1},    {kKeyPad1, 1},      {kKeyLeftAlt, 1},
};

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The resident set now, in KiB (0 when unknown).
long ResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The heap in use (KiB): under AddressSanitizer without its quarantine;
// else what the C library's allocator has handed out and not had back, in
// every arena, its own mappings of large blocks included.
long HeapKiB() {
#if HS_RANDOM_PLAY_ASAN
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
#endif
}

// The last inputs, printed when the run fails or crashes.
std::deque<std::string> g_recent;
uint32_t g_seed = 0;
uint64_t g_frame = 0;

void PrintRecent() {
    std::fprintf(stderr, "random_play: seed %" PRIu32 ", frame %" PRIu64 "; the last inputs:\n", g_seed, g_frame);
    for (const std::string& s : g_recent) std::fprintf(stderr, "  %s\n", s.c_str());
    std::fflush(stderr);
}

#if !HS_RANDOM_PLAY_ASAN
// A fault signal (without the sanitizers, which report their own): the seed
// and the last inputs first, then the signal's default end.
void OnFault(int sig) {
    PrintRecent();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
#endif

class Monkey {
public:
    explicit Monkey(uint32_t seed) : rng_(seed) {
        for (const WeightedKey& k : kKeys) keyWeightTotal_ += k.weight;
    }

    // Input for the coming frame: what was held runs out, something new may begin.
    void Act(FrameHarness& h) {
        Release(h);
        const int roll = Int(0, 99);
        if (roll < 35) return;  // a frame without a new input
        if (roll < 70) return PressKey(h);
        if (roll < 88) return Mouse(h);
        if (roll < 99) return Pad(h);
        Window(h);
    }

    // Everything let go, as the desktop does when focus goes.
    void Forget() { held_.clear(); }

private:
    struct Held {
        enum Kind { kKey, kMouse, kPad, kHat, kAxis } kind;
        int32_t code;
        int frames;
    };

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    void Note(std::string s) {
        g_recent.push_back("frame " + std::to_string(g_frame) + ": " + std::move(s));
        if (g_recent.size() > kRecentSteps) g_recent.pop_front();
    }

    // Mostly a tap; Ctrl (skip) and the others held for a while at times.
    int HoldFrames(bool longer) { return Int(0, 9) < 7 ? 1 : Int(2, longer ? 200 : 40); }

    void PressKey(FrameHarness& h) {
        int pick = Int(0, keyWeightTotal_ - 1);
        KeyCode code = kKeys[0].code;
        for (const WeightedKey& k : kKeys) {
            if (pick < k.weight) {
                code = k.code;
                break;
            }
            pick -= k.weight;
        }
        for (const Held& e : held_)
            if (e.kind == Held::kKey && e.code == code) return;
        const bool ctrl = code == kKeyLeftCtrl || code == kKeyRightCtrl;
        const int frames = HoldFrames(ctrl);
        h.KeyDown(code);
        held_.push_back({Held::kKey, code, frames});
        Note("key " + std::to_string(int(code)) + " for " + std::to_string(frames) + " frames");
    }

    void Mouse(FrameHarness& h) {
        const test::FakeWindow* w = h.host.windows.window;
        const int width = w ? std::max(w->width, 1) : 800, height = w ? std::max(w->height, 1) : 600;
        const int roll = Int(0, 99);
        if (roll < 35) {
            const int x = Int(0, width - 1), y = Int(0, height - 1);
            h.MouseTo(x, y);
            Note("mouse to " + std::to_string(x) + "," + std::to_string(y));
        } else if (roll < 50) {
            const int dx = Int(-40, 40), dy = Int(-40, 40);
            h.MouseMove(dx, dy);
            Note("mouse by " + std::to_string(dx) + "," + std::to_string(dy));
        } else if (roll < 88) {
            // Left clicks most, right clicks (the menus) and the others less.
            const int b = Int(0, 9) < 6 ? 0 : Int(0, 9) < 7 ? 1 : Int(2, 4);
            for (const Held& e : held_)
                if (e.kind == Held::kMouse && e.code == b) return;
            const int frames = HoldFrames(false);
            h.MouseButton(b, true);
            held_.push_back({Held::kMouse, b, frames});
            Note("mouse button " + std::to_string(b) + " for " + std::to_string(frames) + " frames");
        } else {
            const int notches = Int(0, 1) ? Int(1, 3) : -Int(1, 3);
            h.host.input.Apply({HostInputEvent::kMouseWheel, 0, notches, 0});
            Note("wheel " + std::to_string(notches));
        }
    }

    void Pad(FrameHarness& h) {
        const int roll = Int(0, 99);
        if (roll < 55) {
            const int b = Int(0, 9) < 6 ? Int(0, 3) : Int(4, 15);
            for (const Held& e : held_)
                if (e.kind == Held::kPad && e.code == b) return;
            const int frames = HoldFrames(false);
            h.PadButton(b, true);
            held_.push_back({Held::kPad, b, frames});
            Note("pad button " + std::to_string(b) + " for " + std::to_string(frames) + " frames");
        } else if (roll < 80) {
            static constexpr int32_t kHats[] = {kHatUp, kHatDown, kHatLeft, kHatRight, kHatUp | kHatRight,
                                                kHatDown | kHatLeft};
            const int32_t mask = kHats[Int(0, 5)];
            const int frames = HoldFrames(false);
            h.PadHat(mask);
            held_.push_back({Held::kHat, mask, frames});
            Note("pad hat " + std::to_string(mask) + " for " + std::to_string(frames) + " frames");
        } else {
            const int32_t axis = Int(0, kPadAxisCount - 1);
            const bool trigger = axis == kPadAxisTriggerLeft || axis == kPadAxisTriggerRight;
            const int32_t value = trigger ? Int(0, 32767) : Int(-32768, 32767);
            const int frames = Int(1, 60);
            h.host.input.Apply({HostInputEvent::kPadAxis, axis, value, 0});
            held_.push_back({Held::kAxis, axis, frames});
            Note("pad axis " + std::to_string(axis) + " at " + std::to_string(value) + " for " +
                 std::to_string(frames) + " frames");
        }
    }

    // The window's own messages: rare, as a player's are.
    void Window(FrameHarness& h) {
        const int roll = Int(0, 99);
        WindowMessage m;
        if (roll < 12) m = {WindowMessageKind::kClose, 0, 0};
        else if (roll < 50) m = {WindowMessageKind::kCommand, kCommandCopyMessage, 0};
        else if (roll < 60) m = {WindowMessageKind::kCommand, kCommandToggleFullScreen, 0};
        else if (roll < 75) m = {WindowMessageKind::kActivate, Int(0, 1), 0};
        else if (roll < 85) m = {WindowMessageKind::kDeviceReset, 0, 0};
        else {
            h.host.input.Apply({HostInputEvent::kFocusLost, 0, 0, 0});
            Forget();
            Note("focus lost");
            return;
        }
        h.Post(m);
        Note("window message " + std::to_string(int(m.kind)) + " " + std::to_string(m.a));
    }

    void Release(FrameHarness& h) {
        for (auto it = held_.begin(); it != held_.end();) {
            if (--it->frames > 0) {
                ++it;
                continue;
            }
            switch (it->kind) {
            case Held::kKey: h.KeyUp(KeyCode(it->code)); break;
            case Held::kMouse: h.MouseButton(it->code, false); break;
            case Held::kPad: h.PadButton(it->code, false); break;
            case Held::kHat: h.PadHat(0); break;
            case Held::kAxis: h.host.input.Apply({HostInputEvent::kPadAxis, it->code, 0, 0}); break;
            }
            it = held_.erase(it);
        }
    }

    std::mt19937 rng_;
    int keyWeightTotal_ = 0;
    std::vector<Held> held_;
};

struct Figures {
    uint64_t frames = 0;
    int starts = 0;
    int titleVisits = 0;
    double slowestMs = 0, slowestCpuMs = 0;  // the slowest frame by wall time, and its own work
    uint64_t slowestFrame = 0;
    double mostCpuMs = 0;                     // the most work in one frame
    double slowestSwitchMs = 0;               // the slowest first frame or display switch
    std::vector<long> rssKiB;                 // one sample a second
    std::vector<long> heapKiB;
    long keptMostKiB = 0;                     // the system screens' kept pictures at most
    std::vector<long> closedHeapKiB;          // the heap in use after each game closed
    std::vector<long> closedRssKiB;
};

long PeakOf(const std::vector<long>& v, size_t from, size_t to) {
    long peak = 0;
    for (size_t i = from; i < to && i < v.size(); ++i) peak = std::max(peak, v[i]);
    return peak;
}

int Run(double seconds, uint32_t seed, bool judgeFrames) {
    Monkey monkey(seed);
    Figures f;
    std::vector<std::string> failures;
    // The heap in use before the first game: with every game closed it
    // comes back to this level, but for what the libraries and the program
    // make once and keep for the process (a decoder's tables, the fonts'
    // caches: a megabyte and a half at most in runs of many games).
    const long beforeKiB = HeapKiB();
    const auto begin = std::chrono::steady_clock::now();
    auto nextSample = begin;
    auto nextReport = begin + std::chrono::seconds(10);
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };

    while (failures.empty() && elapsed() < seconds) {
        HarnessOptions options;
        options.seed = seed + uint32_t(f.starts);
        options.joyPad = 2;  // a controller plugged in, its buttons as they are
        auto h = std::make_unique<FrameHarness>(options);
        ++f.starts;
        if (!h->started()) {
            failures.push_back("the program did not start (start " + std::to_string(f.starts) + ")");
            break;
        }
        monkey.Forget();
        int atTitle = 0;
        bool wasAtTitle = false;
        size_t boxesSeen = 0;
        bool first = true;
        while (elapsed() < seconds) {
            monkey.Act(*h);

            // The fake renderer's software drawing stands for the graphics
            // card's work: it is left out of the frame's time.
            const test::FakeDrawTime d0 = test::FakeDrawing();
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = CpuMs();
            const bool running = h->RunFrames(1);
            const double cpu = CpuMs() - c0 - (test::FakeDrawing().cpuMs - d0.cpuMs);
            const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() -
                                (test::FakeDrawing().wallMs - d0.wallMs);
            // The first frame of a start loads the title's pictures, and a
            // frame that makes the display again (full screen toggled, the
            // window activated in full screen, the renderer lost) loads them
            // all again, a pause the player expects of a mode switch; the
            // last frame of a game shuts it down: these are judged apart. The fake host's log of calls is read for
            // that and emptied, so that it does not grow with the run.
            std::vector<std::string>& calls = h->host.log.calls;
            const bool loadsAll = first || !running || std::find(calls.begin(), calls.end(), "CreateRenderer") != calls.end();
            calls.clear();
            first = false;
            ++f.frames;
            ++g_frame;
            if (loadsAll) {
                f.slowestSwitchMs = std::max(f.slowestSwitchMs, wall);
            } else if (wall > f.slowestMs) {
                f.slowestMs = wall;
                f.slowestCpuMs = cpu;
                f.slowestFrame = g_frame;
            }
            if (!loadsAll) f.mostCpuMs = std::max(f.mostCpuMs, cpu);
            if (!loadsAll && wall > kFrameLimitMs) {
                char line[200];
                std::snprintf(line, sizeof line,
                              "frame %" PRIu64 " took %.1f ms (%.1f ms of its own work), over %.0f ms, in script %s at %u",
                              g_frame, wall, cpu, kFrameLimitMs, g_scriptState.name, g_scriptState.pc);
                if (cpu > kFrameLimitMs / 2 && judgeFrames) failures.push_back(line);
                else if (cpu > kFrameLimitMs / 2) std::printf("random_play: %s\n", line);
                else std::printf("random_play: %s: the machine was busy, not judged\n", line);
            }
            const auto& boxes = h->host.boxes.records;
            for (; boxesSeen < boxes.size(); ++boxesSeen) {
                const MessageBoxRecord& b = boxes[boxesSeen];
                const char* scriptCaption = GetResourceText(kTextScriptErrorCaption);
                const bool scriptError = scriptCaption && b.caption == scriptCaption;
                failures.push_back(std::string(scriptError ? "a script error: " : "a message box: ") + "\"" +
                                   Cp932ToUtf8(b.caption) + "\": " + Cp932ToUtf8(b.text) + " (frame " +
                                   std::to_string(g_frame) + ", script " + g_scriptState.name + " at " +
                                   std::to_string(g_scriptState.pc) + ")");
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextSample) {
                // The system screens keep their pictures, a bounded set read
                // at each start and after each display switch: left out, so
                // that only growth beyond it counts.
                const long keptKiB = long(KeptScreenPictureBytes() / 1024);
                f.keptMostKiB = std::max(f.keptMostKiB, keptKiB);
                f.rssKiB.push_back(ResidentKiB() - keptKiB);
                const long heap = HeapKiB();
                f.heapKiB.push_back(heap - keptKiB);
                nextSample += std::chrono::seconds(1);
            }
            if (now >= nextReport) {
                std::printf("random_play: %.0f s, %" PRIu64 " frames, %d starts, resident %ld KiB, heap %ld KiB, "
                            "slowest frame so far %.1f ms (%.1f ms of its own work)\n",
                            elapsed(), f.frames, f.starts, f.rssKiB.empty() ? 0L : f.rssKiB.back(),
                            f.heapKiB.empty() ? 0L : f.heapKiB.back(), f.slowestMs, f.slowestCpuMs);
                std::fflush(stdout);
                nextReport += std::chrono::seconds(10);
            }
            if (!failures.empty() || !running) break;
            const bool title = std::strcmp(g_scriptState.name, "title") == 0;
            if (title && !wasAtTitle) ++f.titleVisits;
            wasAtTitle = title;
            atTitle = title ? atTitle + 1 : 0;
            if (atTitle > kTitleFrames) {
                g_recent.push_back("frame " + std::to_string(g_frame) + ": long at the title, the game closed");
                break;
            }
        }
        h.reset();
        f.closedHeapKiB.push_back(HeapKiB());
        f.closedRssKiB.push_back(ResidentKiB());
    }

    const size_t n = f.rssKiB.size();
    const long firstPeak = PeakOf(f.rssKiB, 0, 60), lastPeak = PeakOf(f.rssKiB, n > 60 ? n - 60 : 0, n);
    std::printf("random_play: seed %" PRIu32 ": %.0f s, %" PRIu64 " frames, %d starts of the game, %d visits to the title\n",
                seed, elapsed(), f.frames, f.starts, f.titleVisits);
    std::printf("random_play: slowest frame %.1f ms of wall time (frame %" PRIu64 ", %.1f ms of its own work); "
                "most work in one frame %.1f ms; limit %.0f ms; the slowest start or display switch %.1f ms\n",
                f.slowestMs, f.slowestFrame, f.slowestCpuMs, f.mostCpuMs, kFrameLimitMs, f.slowestSwitchMs);
    std::printf("random_play: resident peak %ld KiB in the first minute, %ld KiB in the last", firstPeak, lastPeak);
    std::printf("; heap in use%s peak %ld KiB first, %ld KiB last\n",
                HS_RANDOM_PLAY_ASAN ? " (without the sanitizer's quarantine)" : "", PeakOf(f.heapKiB, 0, 60),
                PeakOf(f.heapKiB, n > 60 ? n - 60 : 0, n));
    std::printf("random_play: the screens' kept pictures (left out of both) %ld KiB at most\n", f.keptMostKiB);
    std::printf("random_play: each minute's peak, resident / heap in use (KiB):");
    for (size_t m = 0; m * 60 < n; ++m)
        std::printf(" %ld/%ld", PeakOf(f.rssKiB, m * 60, m * 60 + 60), PeakOf(f.heapKiB, m * 60, m * 60 + 60));
    std::printf("\n");
    if (!f.closedHeapKiB.empty()) {
        const auto most = [](const std::vector<long>& v) { return *std::max_element(v.begin(), v.end()); };
        std::printf("random_play: heap in use before the first game %ld KiB; with the game closed (%zu times) %ld KiB "
                    "the first time, %ld KiB at most, %ld KiB the last; resident %ld, %ld and %ld KiB\n",
                    beforeKiB, f.closedHeapKiB.size(), f.closedHeapKiB.front(), most(f.closedHeapKiB),
                    f.closedHeapKiB.back(), f.closedRssKiB.front(), most(f.closedRssKiB), f.closedRssKiB.back());
    }
    // Every game closed (each run closes at least its last): whatever a game
    // made and did not give back stays in the heap.
    for (size_t i = 0; i < f.closedHeapKiB.size(); ++i)
        if (f.closedHeapKiB[i] > beforeKiB + kClosedHeapMarginKiB) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "game %zu left the heap in use at %ld KiB once closed, more than %ld KiB above the %ld KiB "
                          "before the first game",
                          i + 1, f.closedHeapKiB[i], kClosedHeapMarginKiB, beforeKiB);
            failures.push_back(line);
            break;
        }
    // The resident set is not judged: it holds the memory the program has
    // freed and the allocator keeps for reuse (and under AddressSanitizer its
    // quarantine), so it follows the heap's highest point so far and is
    // higher in the last minute whenever the heaviest moment of a random run
    // comes after the first. With every game closed the heap in use falls
    // back to a megabyte or two while the resident set stays at a hundred
    // and more: the heap in use is what shows a leak or a record that grows.
    const std::vector<long>& judged = f.heapKiB;
    const long judgedFirst = PeakOf(judged, 0, 60), judgedLast = PeakOf(judged, n > 60 ? n - 60 : 0, n);
    if (failures.empty() && seconds > 120 && n > 120 && double(judgedLast) > double(judgedFirst) * 1.10) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "memory keeps growing: heap in use peak %ld KiB in the last minute, %ld KiB in the first",
                      judgedLast, judgedFirst);
        failures.push_back(line);
    }
    std::fflush(stdout);
    if (failures.empty()) {
        std::printf("random_play: passed\n");
        return 0;
    }
    for (const std::string& s : failures) std::fprintf(stderr, "random_play: FAILED: %s\n", s.c_str());
    PrintRecent();
    return 1;
}

}  // namespace
}  // namespace hs::testing

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool judgeFrames = !HS_RANDOM_PLAY_ASAN;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames-unjudged") == 0) judgeFrames = false;
        else args.push_back(argv[i]);
    }
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: random_play SECONDS [SEED] [--frames-unjudged]\n");
        return 2;
    }
    const double seconds = std::strtod(args[0].c_str(), nullptr);
    const uint32_t seed = args.size() == 2 ? uint32_t(std::strtoul(args[1].c_str(), nullptr, 10)) : std::random_device{}();
    hs::testing::g_seed = seed;
    std::printf("random_play: seed %" PRIu32 " for %.0f s (again: random_play %.0f %" PRIu32 ")\n", seed, seconds,
                seconds, seed);
    std::fflush(stdout);
#if HS_RANDOM_PLAY_ASAN
    __sanitizer_set_death_callback(hs::testing::PrintRecent);
#else
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, hs::testing::OnFault);
#endif
    return hs::testing::Run(seconds, seed, judgeFrames);
}
