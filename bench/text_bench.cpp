// A full message page: three rows of 26 full-width characters with ruby, in
// the outlined 12 x 24 message font, drawn by the engine as a new message
// that appears whole (its text plane cleared, every line drawn and laid into
// the window image) with a cold and with a warm glyph cache; beside it
// SDL_ttf drawing the same rows and readings from the same font file at the
// same size, blended, and laid onto a cleared surface of the window's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/bench/ttf_peer.h"
#include "host/cp932.h"
#include "host/font.h"
#include "platform/render_device.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/string_table.h"
#include "script/game.h"
#include "state/message_record.h"
#include "state/message_transitions.h"
#include "text/glyph_cache.h"
#include "text/keyword_links.h"
#include "text/line_layout.h"
#include "text/message_pipeline.h"
#include "text/message_text_draw.h"
#include "text/typewriter.h"

namespace hs {
namespace {

// Three rows of 26 characters; the bracketed words carry readings.
const char* const kRows[3] = {
    "{夕暮:ゆうぐ}れの駅で、私たちは最後の電車を待ちながら、遠くの",
    "町の灯りが一つずつ消えていくのを黙って見ていた。{風:かぜ}が",
    "冷たくなり、{約束:やくそく}の時間はもうすぐそこまで来ていたよ。",
};

// The rows without their readings, and the readings with their places.
struct PeerPage {
    std::vector<std::string> rows;
    std::vector<bench::PeerRuby> ruby;
};

PeerPage PeerText() {
    PeerPage page;
    for (int r = 0; r < 3; ++r) {
        std::string row, base;
        int chars = 0;
        const std::string s = kRows[r];
        for (size_t i = 0; i < s.size();) {
            if (s[i] == '{') {
                const size_t colon = s.find(':', i), close = s.find('}', i);
                const std::string b = s.substr(i + 1, colon - i - 1), reading = s.substr(colon + 1, close - colon - 1);
                const int baseChars = int(Utf8ToCp932(b).size() / 2);
                page.ruby.push_back({reading, 18 + 24 * chars, 56 + 33 * r - 8});
                row += b;
                chars += baseChars;
                i = close + 1;
                continue;
            }
            const size_t n = (uint8_t(s[i]) >= 0xF0) ? 4 : (uint8_t(s[i]) >= 0xE0) ? 3 : (uint8_t(s[i]) >= 0xC0) ? 2 : 1;
            row += s.substr(i, n);
            ++chars;
            i += n;
        }
        page.rows.push_back(row);
    }
    return page;
}

class EngineText {
public:
    EngineText() {
        CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0);
        CreateSlotSurface(2, 800, 222);
        CreateSlotSurface(3, 800, 222);
        MakeMaskPlane(800, 222, g_systemPlanes.messageWindow);
        g_settings.values[kFontEdge] = 1;
        g_settings.values[kUseDefaultFont] = 0;
        CreateGlyphCache();
        AddMessageFaceToGlyphCache();
        MessageState& m = g_messageRecord;
        m.Reset();
        ResetMessageForNewText(m, 0, 15, 0);
        std::string text;
        for (int r = 0; r < 3; ++r) text += (r ? "\\n" : "") + Utf8ToCp932(kRows[r]);
        std::strncpy(m.text, text.c_str(), sizeof m.text - 1);
        RunTextPipeline(m);
        g_settings.values[kMsgSpeed] = 4;
    }
    // The frame in which a new message appears whole: the plane cleared, the
    // page drawn and each line laid into the window image.
    static void DrawNewPage() {
        ResetMessageReveal();
        DrawMessageText(1, 15);
    }
    ~EngineText() {
        DestroyGlyphCache();
        g_systemPlanes.messageWindow = MaskPlane();
        ReleaseRenderDevice();
    }
};

void EnginePage(benchmark::State& state) {
    EngineText engine;
    const bool cold = state.range(0) != 0;
    EngineText::DrawNewPage();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            ClearGlyphCache();
            state.ResumeTiming();
        }
        EngineText::DrawNewPage();
        benchmark::DoNotOptimize(MessageTextPlane()[56 * 800 + 20]);
    }
    state.SetLabel(cold ? "cold cache" : "warm cache");
}
// The machine is shared: the fastest of the repetitions says most about the code.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(EnginePage)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

void SdlTtfPage(benchmark::State& state) {
    const bool cold = state.range(0) != 0, outline = state.range(1) != 0;
    const FontFileMatch match = MatchFontFile(GetResourceText(kTextFallbackFont));
    // The engine's pixel sizes: the cell height over the face's Windows
    // ascent plus descent, in em (22.31 pixels for IPAGothic at 24, 7.44 at 8).
    const double text = 24.0 * 2048.0 / 2203.0, ruby = 8.0 * 2048.0 / 2203.0;
    bench::TtfPeer peer;
    if (match.path.empty() || !peer.Open(match.path, match.index, text, ruby)) {
        state.SkipWithError("the face of the string table has no font file");
        return;
    }
    const PeerPage page = PeerText();
    peer.DrawPage(page.rows, page.ruby, outline);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            peer.Flush();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(peer.DrawPage(page.rows, page.ruby, outline));
    }
    state.SetLabel(std::string(cold ? "cold cache" : "warm cache") + (outline ? ", outline pass" : ""));
}
BENCHMARK(SdlTtfPage)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace hs
