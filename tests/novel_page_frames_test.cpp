// The novel page through real frames of the program on the demo data: which
// of its lines show text as messages of several lines follow one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/paths.h"
#include "platform/settings.h"
#include "script/return_to_title.h"
#include "script/save_thumbnail.h"
#include "script/slot_save.h"
#include "state/message_state.h"
#include "state/message_window.h"
#include "state/novel_page.h"
#include "state/script_variables.h"
#include "state/transition_state.h"
#include "tests/support/frame_harness.h"
#include "tests/support/line_shown.h"
#include "text/line_layout.h"
#include "text/novel_text.h"
#include "text/text_fade.h"

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }

constexpr int32_t kLines = 15;

// A bright pixel: the white text or the yellow name over the dark screen.
bool Bright(uint32_t p) { return (p & 0xFF) >= 0xC0 || ((p >> 8) & 0xFF) >= 0xC0 || ((p >> 16) & 0xFF) >= 0xC0; }

// Where the page's lines stand for text at a size: a line of the cell's
// height every cell height and 9 pixels from y 36, as many as stand whole on
// the screen, fifteen at most.
struct LinePlaces {
    int32_t step = 33;
    int32_t height = 24;
    int32_t count = kLines;
};
LinePlaces PlacesAt(int32_t sizePercent) {
    LinePlaces places;
    places.height = 24 * sizePercent / 100;
    places.step = places.height + 9;
    places.count = std::min(kLines, (600 - 36 - places.height) / places.step + 1);
    return places;
}

// Which of the page's line places show text on the screen: '#' where a pixel
// of the place's rows is bright, '.' where none is.
std::string InkedLines(const Surface& screen, const LinePlaces& places = {}) {
    std::string out;
    for (int32_t line = 0; line < places.count; ++line) {
        const int32_t top = 36 + places.step * line;
        bool ink = false;
        for (int32_t y = top; y < top + places.height && y < screen.height && !ink; ++y)
            for (int32_t x = 0; x < screen.width && !ink; ++x) ink = Bright(screen.GetPixel(x, y));
        out += ink ? '#' : '.';
    }
    return out;
}

// A message of `lines` lines of five characters each, said by `speaker`
// when one is given, ending in `end`, at `sizePercent`, in a mode.
std::string Message(int id, int lines, const std::string& speaker, const std::string& end = "%K",
                    int sizePercent = 100, int mode = 0) {
    std::string text = sizePercent != 100 ? "%" + std::to_string(sizePercent) : "";
    for (int i = 0; i < lines; ++i) text += std::string(i ? "\\n" : "") + "あいうえお";
    text += end;
    const std::string head = std::to_string(id) + ", " + std::to_string(mode) + ", ";
    if (speaker.empty()) return "    ShowMessage " + head + "15, \"" + text + "\"\n";
    return "    ShowSpeakerMessage " + head + "13, 15, \"" + speaker + "\", \"" + text + "\"\n";
}

struct Shown {
    int lines;
    bool speaker;
    std::string end = "%K";
    int sizePercent = 100;
    int mode = 0;
};

// The page after the player has read `messages` one after another, each let
// go with a click (those that wait for one), once the last has been shown
// and whatever it fades has faded.
std::string PageAfter(const std::vector<Shown>& messages,
                      std::vector<std::pair<std::string, int32_t>> settings = {{"MsgSpeed", 2}}) {
    std::string source = "    SetNovelMode 1\n";
    for (size_t i = 0; i < messages.size(); ++i)
        source += Message(int(i) + 1, messages[i].lines, messages[i].speaker ? "灯子" : "", messages[i].end) +
                  "    SetVariable 2, v200, 0, 1\n";
    source += "idle:\n    YieldFrame\n    Jump idle\n";
    FrameHarness h(WithStart(source, std::move(settings)));
    EXPECT_TRUE(h.started());
    for (size_t i = 0; i < messages.size(); ++i) {
        const bool waits = messages[i].end.find("%K") != std::string::npos;
        const bool last = i + 1 == messages.size();
        if (waits) {
            EXPECT_TRUE(h.RunUntil(LineShownWhole)) << "message " << i + 1;
            if (!last) h.Tap(kKeyReturn);
        }
        if (!waits || !last) {
            EXPECT_TRUE(h.RunUntil([&] { return V(200) == int16_t(i + 1); })) << "message " << i + 1;
        }
    }
    EXPECT_TRUE(h.RunUntil([] {
        const MessageState& m = g_messageState;
        return !IsTextFadeActive() && !m.pageFadeRunning && !m.pageFadeRequest;
    }));
    h.RunFrames(3);
    std::string page = InkedLines(h.Screen());
    h.Close();
    return page;
}

// What the screen shows below the page's line places: '#' when a bright
// pixel stands there (text cut by the screen's edge or past it).
char InkBelowThePage(const Surface& screen, const LinePlaces& places = {}) {
    for (int32_t y = 36 + places.step * places.count; y < screen.height; ++y)
        for (int32_t x = 0; x < screen.width; ++x)
            if (Bright(screen.GetPixel(x, y))) return '#';
    return '.';
}

// The page as each message stands whole on it, read one after another with
// a click each: the inked line places, then '|' and the ink below them.
// `shows` are the messages' instructions, each waiting for a click.
std::vector<std::string> PagesAsRead(const std::vector<std::string>& shows, const LinePlaces& places = {}) {
    std::string source = "    SetNovelMode 1\n";
    for (const std::string& show : shows) source += show + "    SetVariable 2, v200, 0, 1\n";
    source += "idle:\n    YieldFrame\n    Jump idle\n";
    FrameHarness h(WithStart(source, {{"MsgSpeed", 2}}));
    EXPECT_TRUE(h.started());
    std::vector<std::string> pages;
    for (size_t i = 0; i < shows.size(); ++i) {
        EXPECT_TRUE(h.RunUntil([&] { return V(200) == int16_t(i) && LineShownWhole(); })) << "message " << i + 1;
        h.RunFrames(2);
        pages.push_back(InkedLines(h.Screen(), places) + "|" + InkBelowThePage(h.Screen(), places));
        h.Tap(kKeyReturn);
    }
    h.Close();
    return pages;
}

// The same for messages of five-character lines, all at the first's size.
std::vector<std::string> PagesAsRead(const std::vector<Shown>& messages) {
    std::vector<std::string> shows;
    for (size_t i = 0; i < messages.size(); ++i)
        shows.push_back(Message(int(i) + 1, messages[i].lines, messages[i].speaker ? "灯子" : "", "%K",
                                messages[i].sizePercent, messages[i].mode));
    return PagesAsRead(shows, PlacesAt(messages.empty() ? 100 : messages[0].sizePercent));
}

// Each message stands whole on a page: a speaker's name takes a line of the
// page as the text does, and a message that would not fit below the lines
// in use, or below them on the screen, starts a new page.
TEST(NovelPageFrames, EveryMessageStandsWholeOnAPage) {
    const struct {
        const char* name;
        std::vector<Shown> messages;
        std::vector<std::string> pages;
    } rows[] = {
        {"ten named lines",
         std::vector<Shown>(10, Shown{1, true}),
         {"##.............|.", "####...........|.", "######.........|.", "########.......|.",
          "##########.....|.", "############...|.", "##############.|.", "##.............|.",
          "####...........|.", "######.........|."}},
        {"named and plain messages of one to four lines",
         {{3, true}, {2, false}, {1, true}, {4, false}, {2, true}, {1, false}, {3, true}, {3, false}, {1, true},
          {1, false}, {1, true}},
         {"####...........|.", "######.........|.", "########.......|.", "############...|.",
          "###............|.", "####...........|.", "########.......|.", "###########....|.",
          "#############..|.", "##############.|.", "##.............|."}},
        // Enlarged text takes more of the screen than its lines' count: the
        // line places are those of its size, as many as stand whole on the
        // screen, and a message that would reach below it starts a page.
        {"named lines at 150 %",
         std::vector<Shown>(8, Shown{1, true, "%K", 150}),
         {"##..........|.", "####........|.", "######......|.", "########....|.", "##########..|.",
          "############|.", "##..........|.", "####........|."}},
        {"named lines at 200 %",
         std::vector<Shown>(7, Shown{1, true, "%K", 200}),
         {"##........|.", "####......|.", "######....|.", "########..|.", "##########|.", "##........|.",
          "####......|."}},
        // A named continuation with nothing to show takes no room: it puts
        // back the message before it, on the page that message stands on.
        {"a named empty continuation after a screen of lines at 150 %",
         {{1, true, "%K", 150}, {1, true, "%K", 150}, {1, true, "%K", 150}, {1, true, "%K", 150},
          {1, true, "%K", 150}, {1, true, "%K", 150}, {0, true, "%K", 150, kModeAppendToPage}, {1, true, "%K", 150}},
         {"##..........|.", "####........|.", "######......|.", "########....|.", "##########..|.",
          "############|.", "############|.", "##..........|."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PagesAsRead(row.messages), row.pages);
    }
}

// The page once the novel-mode `messages` (script lines) have been skipped
// through with the skip key held, and the skip indicator has faded away from
// over it; the lines in use then in `used`.
std::string PageSkippedThrough(const std::string& messages, int32_t& used) {
    const std::string source = "    SetNovelMode 1\n" + messages +
                               "    SetVariable 1, v201, 0, 1\nidle:\n    YieldFrame\n    Jump idle\n";
    FrameHarness h(WithStart(source, {{"MsgSpeed", 2}}));
    if (!h.started()) return "not started";
    h.KeyDown(kKeyLeftCtrl);
    if (!h.RunUntil([] { return V(201) == 1; })) return "not skipped to the end";
    h.KeyUp(kKeyLeftCtrl);
    if (!h.RunUntil([] {
            const MessageWindowState& w = g_messageWindow;
            return !w.skipIndicatorOn && !w.skipIndicator.running;
        }))
        return "the skip indicator stayed";
    h.RunFrames(3);
    used = NovelPageLinesUsed();
    const std::string page = InkedLines(h.Screen());
    h.Close();
    return page;
}

// Messages that go on by themselves, and those skipped past, take their
// lines on the page as those the player lets go do: the one that would not
// fit begins a new page.
TEST(NovelPageFrames, MessagesGoingOnOrSkippedTakeTheirLines) {
    std::vector<Shown> messages(7, Shown{1, true, ""});
    messages.push_back(Shown{1, true});
    EXPECT_EQ(PageAfter(messages), "##.............");

    std::string eight;
    for (int i = 1; i <= 8; ++i) eight += Message(i, 1, "灯子");
    int32_t used = 0;
    EXPECT_EQ(PageSkippedThrough(eight, used), "##.............") << "the eighth message skipped to a page of its own";

    // A named continuation skipped past takes its name's line as its text's:
    // what follows stands below both, not over the continuation's text.
    EXPECT_EQ(PageSkippedThrough("    ShowSpeakerMessage 1, 0, 13, 15, \"灯子\", \"あいうえお%K\"\n"
                                 "    ShowSpeakerMessage 2, 3, 13, 15, \"灯子\", \"かきくけこ%K\"\n"
                                 "    ShowMessage 3, 0, 15, \"たちつてと%K\"\n",
                                 used),
              "#####..........")
        << "a named continuation skipped past";
    EXPECT_EQ(used, 5);
}

// Which 12-pixel cells of a text line show ink, from x = `left` on the 24
// rows from `top`: '#' where a bright pixel stands, '.' where none does.
std::string InkedCells(const Surface& screen, int32_t left, int32_t top, int32_t cells) {
    std::string out;
    for (int32_t c = 0; c < cells; ++c) {
        bool ink = false;
        for (int32_t y = top; y < top + 24 && !ink; ++y)
            for (int32_t x = left + 12 * c; x < left + 12 * (c + 1) && !ink; ++x) ink = Bright(screen.GetPixel(x, y));
        out += ink ? '#' : '.';
    }
    return out;
}

// A double-byte character whose second byte is a backslash, followed by a
// plain "n", is a character and a letter, not a line break: on the page and
// in the window the line shows the character whole, the "n" and the rest,
// cell by cell, and the line below stays empty. (The message goes on by
// itself, so that no click-wait icon stands beside it.)
TEST(NovelPageFrames, ACharacterEndingInABackslashBeforeAnNIsNoLineBreak) {
    const struct {
        const char* name;
        const char* text;
        bool page;
    } rows[] = {
        {"表 on the page", "表nの字。", true},
        {"ソ on the page", "ソnの字。", true},
        {"表 in the window", "表nの字。", false},
        {"ソ in the window", "ソnの字。", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string source = std::string(row.page ? "    SetNovelMode 1\n" : "") + "    ShowMessage 1, 0, 15, \"" +
                                   row.text + "\"\n    SetVariable 1, v200, 0, 1\nidle:\n    YieldFrame\n    Jump idle\n";
        FrameHarness h(WithStart(source, {{"MsgSpeed", 2}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] { return V(200) == 1 && !IsTextFadeActive(); }));
        h.RunFrames(3);
        int32_t x = kNovelLeft, y = kNovelFirstLineY;
        if (!row.page) {
            GetMessageWindowPos(x, y);
            x += 18;
            y += kFirstLineY;
        }
        // The character (two cells), n, の, 字 and 。 (its second cell blank).
        EXPECT_EQ(InkedCells(h.Screen(), x, y, 12), "########....");
        EXPECT_EQ(InkedCells(h.Screen(), x, y + 33, 12), "............") << "the line below";
        h.Close();
    }

    // Such a character ending a full line leaves its "n" on the next line,
    // which the page counts: the message after it stands below the "n".
    std::string full;
    for (int i = 0; i < 28; ++i) full += "あ";
    const std::vector<std::string> shows = {"    ShowMessage 1, 0, 15, \"" + full + "表n%K\"\n",
                                            "    ShowMessage 2, 0, 15, \"かきくけこ%K\"\n"};
    EXPECT_EQ(PagesAsRead(shows), (std::vector<std::string>{"##.............|.", "###............|."}));
}

// Saves the game on show into a slot and loads it back at once, and waits
// until the loaded message stands whole.
void SaveAndLoad(FrameHarness& h) {
    FreeSaveThumbnail();
    ASSERT_TRUE(WriteFileAtomic(SlotSavePath(20, 0), BuildSaveFile(20, 0, 1)));
    ASSERT_EQ(LoadGame(20, 0), 1);
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.RunFrames(3);
}

// The top rows of the screen, where the page's first name stands.
std::vector<uint32_t> NameRows(const Surface& screen) {
    std::vector<uint32_t> out;
    for (int32_t y = 30; y < 70; ++y)
        for (int32_t x = 0; x < screen.width; ++x) out.push_back(screen.GetPixel(x, y));
    return out;
}

// The page's first speaker's name is drawn once, however the page comes
// up: the picture it leaves is the one a load of the same page draws.
TEST(NovelPageFrames, TheFirstNameStandsOnceAsALoadDrawsIt) {
    const struct {
        const char* name;
        const char* before;
    } rows[] = {
        {"right after a transition",
         "    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n    StartTransitionScript 25, 500, 0\n"},
        {"after the window went",
         "    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n    StartTransitionScript 25, 500, 0\n"
         "    SetVariable 1, v200, 0, 1\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string source = std::string(row.before) +
                                   "    SetNovelMode 1\n"
                                   "    ShowSpeakerMessage 1, 0, 13, 15, \"灯子\", \"一行目。\\n二行目。\\n三行目。%K\"\n"
                                   "idle:\n    YieldFrame\n    Jump idle\n";
        FrameHarness h(WithStart(source, {{"MsgSpeed", 2}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.RunFrames(3);
        const std::vector<uint32_t> shown = NameRows(h.Screen());
        SaveAndLoad(h);
        EXPECT_TRUE(NameRows(h.Screen()) == shown) << "the name as the loaded page draws it";
        h.Close();
    }
}

// A message's lines are counted on the page once, whatever comes between
// its showing and its going: text appended to it, a continuation that has
// nothing to show and puts it back, or a continuation whose text is the
// same as the message before it; however it goes (a named continuation
// going on by itself); and its name's line only where a name shows. At each
// click-wait: the inked line places and the lines in use; then the page a
// load of the last wait draws.
TEST(NovelPageFrames, EachMessageCountsItsLinesOnce) {
    const struct {
        const char* name;
        const char* script;
        std::vector<std::string> pages;
        std::vector<int32_t> used;
        std::string loaded;
    } rows[] = {
        {"text appended to a named message",
         "    ShowSpeakerMessage 1, 0, 13, 15, \"灯子\", \"あいうえお%K\"\n"
         "    ShowSpeakerMessage 2, 0, 13, 15, \"灯子\", \"かきくけこ%K\"\n"
         "    AppendMessage 3, \"さしすせそ%K\"\n"
         "    ShowSpeakerMessage 4, 0, 13, 15, \"灯子\", \"たちつてと%K\"\n"
         "    ShowSpeakerMessage 5, 0, 13, 15, \"灯子\", \"なにぬねの%K\"\n",
         {"##.............", "####...........", "####...........", "######.........", "########......."},
         {1, 3, 3, 5, 7},
         "########......."},
        {"a named message put back by an empty continuation",
         "    ShowMessage 1, 0, 15, \"あいうえお%K\"\n"
         "    ShowSpeakerMessage 2, 0, 13, 15, \"灯子\", \"かきくけこ%K\"\n"
         "    ShowMessage 3, 3, 15, \"%K\"\n"
         "    ShowMessage 4, 0, 15, \"たちつてと%K\"\n",
         {"#..............", "###............", "###............", "####..........."},
         {0, 2, 2, 3},
         "####..........."},
        {"a message of two lines put back by an empty continuation",
         "    ShowMessage 1, 0, 15, \"あいうえお%K\"\n"
         "    ShowMessage 2, 0, 15, \"かきくけこ\\nさしすせそ\"\n"
         "    ShowMessage 3, 3, 15, \"%K\"\n"
         "    ShowMessage 4, 0, 15, \"たちつてと%K\"\n",
         {"#..............", "###............", "####..........."},
         {0, 1, 3},
         "####..........."},
        // The continuation is never recorded: a load draws the lines it
        // took empty, and what follows where it stood.
        {"a named continuation repeating the text before it",
         "    ShowSpeakerMessage 1, 0, 13, 15, \"灯子\", \"あいうえお%K\"\n"
         "    ShowSpeakerMessage 2, 0, 13, 15, \"灯子\", \"……%K\"\n"
         "    ShowSpeakerMessage 3, 3, 13, 15, \"灯子\", \"……%K\"\n"
         "    ShowMessage 4, 0, 15, \"たちつてと%K\"\n",
         {"##.............", "####...........", "######.........", "#######........"},
         {1, 3, 4, 6},
         "####..#........"},
        // It goes on by itself: its name's line is counted as its text's is,
        // and what follows stands below both.
        {"a named continuation going on by itself",
         "    ShowSpeakerMessage 1, 0, 13, 15, \"灯子\", \"あいうえお%K\"\n"
         "    ShowSpeakerMessage 2, 3, 13, 15, \"灯子\", \"かきくけこ\"\n"
         "    ShowMessage 3, 0, 15, \"たちつてと%K\"\n",
         {"##.............", "#####.........."},
         {1, 4},
         "##..#.........."},
        // A speaker with an empty name shows no name and takes no name line:
        // seven messages of two lines stand on one page.
        {"messages of a speaker without a name",
         "    ShowSpeakerMessage 1, 0, 13, 15, \"\", \"あいうえお\\nかきくけこ%K\"\n"
         "    ShowSpeakerMessage 2, 0, 13, 15, \"\", \"あいうえお\\nかきくけこ%K\"\n"
         "    ShowSpeakerMessage 3, 0, 13, 15, \"\", \"あいうえお\\nかきくけこ%K\"\n"
         "    ShowSpeakerMessage 4, 0, 13, 15, \"\", \"あいうえお\\nかきくけこ%K\"\n"
         "    ShowSpeakerMessage 5, 0, 13, 15, \"\", \"あいうえお\\nかきくけこ%K\"\n"
         "    ShowSpeakerMessage 6, 0, 13, 15, \"\", \"あいうえお\\nかきくけこ%K\"\n"
         "    ShowSpeakerMessage 7, 0, 13, 15, \"\", \"あいうえお\\nかきくけこ%K\"\n",
         {"##.............", "####...........", "######.........", "########.......", "##########.....",
          "############...", "##############."},
         {0, 2, 4, 6, 8, 10, 12},
         "##############."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string source =
            std::string("    SetNovelMode 1\n") + row.script + "idle:\n    YieldFrame\n    Jump idle\n";
        FrameHarness h(WithStart(source, {{"MsgSpeed", 2}}));
        ASSERT_TRUE(h.started());
        std::vector<std::string> pages;
        std::vector<int32_t> used;
        for (size_t i = 0; i < row.pages.size(); ++i) {
            ASSERT_TRUE(h.RunUntil(LineShownWhole)) << "wait " << i + 1;
            h.RunFrames(3);
            pages.push_back(InkedLines(h.Screen()));
            used.push_back(NovelPageLinesUsed());
            if (i + 1 < row.pages.size()) h.Tap(kKeyReturn);
        }
        EXPECT_EQ(pages, row.pages);
        EXPECT_EQ(used, row.used);
        SaveAndLoad(h);
        EXPECT_EQ(InkedLines(h.Screen()), row.loaded) << "the loaded page";
        EXPECT_EQ(NovelPageLinesUsed(), row.used.back()) << "the loaded page's lines in use";
        h.Close();
    }
}

// The sky alone (v201 set once it stands), then, once the test sets v20, a
// page over it whose message waits for a click.
const char kPageOverTheSky[] = R"(
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    StartTransitionScript 25, 300, 0
    SetVariable 1, v201, 0, 1
wait:
    If v20 < 1 else page
    YieldFrame
    Jump wait
page:
    SetNovelMode 1
    ShowSpeakerMessage 1, 0, 13, 15, "灯子", "一行目。\n二行目。%K"
idle:
    YieldFrame
    Jump idle
)";

// The player hides the page to see the picture: the text and the page's dim
// give way to the scene through the dim's steps, the decide key does nothing
// while it is hidden (as with the window), and Space or a click brings the
// page back as it was, its click-wait icon with it.
TEST(NovelPageFrames, HidingThePageShowsTheSceneAndShowingBringsItBack) {
    FrameHarness h(WithStart(kPageOverTheSky, {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return V(201) == 1 && !IsTransitionActive(); }));
    h.RunFrames(3);
    const std::vector<uint32_t> sky = Pixels(h.Screen());
    g_scriptVariables.values[20] = 1;
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.RunFrames(3);
    const std::vector<uint32_t> page = Pixels(h.Screen());
    const std::string text = Text();
    ASSERT_FALSE(page == sky);

    const struct {
        KeyCode hide;
        bool showByClick;
    } rows[] = {{kKeySpace, false}, {kKeyTab, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hide == kKeySpace ? "Space, then Space" : "Tab, then a click");
        h.Tap(row.hide);
        EXPECT_TRUE(Pixels(h.Screen()) != sky && Pixels(h.Screen()) != page) << "the page dims away in steps";
        EXPECT_TRUE(h.RunUntil([&] { return Pixels(h.Screen()) == sky; }, 20)) << "the scene alone, undimmed";

        h.Tap(kKeyReturn);
        h.RunFrames(3);
        EXPECT_TRUE(Pixels(h.Screen()) == sky) << "the decide key leaves the page hidden";
        EXPECT_TRUE(g_messageState.waitingForClick && Text() == text) << "and the message waiting";

        if (row.showByClick) {
            h.MouseTo(400, 500);
            h.MouseButton(0, true);
            h.RunFrames(1);
            h.MouseButton(0, false);
            h.RunFrames(1);
        } else {
            h.Tap(kKeySpace);
        }
        EXPECT_TRUE(Pixels(h.Screen()) != sky && Pixels(h.Screen()) != page) << "the page comes back in steps";
        // The same picture, once the icon's turn comes round to where it was.
        EXPECT_TRUE(h.RunUntil([&] { return Pixels(h.Screen()) == page; }, 200)) << "the page as it was";
        EXPECT_TRUE(g_messageState.waitingForClick && Text() == text) << "the message still waiting";
    }
    h.Close();
}

// A page the player has hidden stands whole again, at once, when a save is
// loaded over it or the game returns to the title: what comes next neither
// fades in from nothing nor stays hidden.
TEST(NovelPageFrames, AHiddenPageStandsWholeAfterALoadOrTheTitle) {
    const char* rows[] = {"a load", "the title"};
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        FrameHarness h(WithStart("    SetNovelMode 1\n"
                                 "    ShowSpeakerMessage 1, 0, 13, 15, \"灯子\", \"一行目。%K\"\n"
                                 "idle:\n    YieldFrame\n    Jump idle\n",
                                 {{"MsgSpeed", 2}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.RunFrames(3);
        FreeSaveThumbnail();
        ASSERT_TRUE(WriteFileAtomic(SlotSavePath(20, 0), BuildSaveFile(20, 0, 1)));
        h.Tap(kKeySpace);
        ASSERT_TRUE(h.RunUntil([] { return g_messageWindow.novelPageSteps == 0; }, 30));
        if (row == rows[0]) {
            ASSERT_EQ(LoadGame(20, 0), 1);
        } else {
            ASSERT_EQ(ReturnToTitle(1), 1);
        }
        h.RunFrames(1);
        EXPECT_EQ(g_messageWindow.novelPageSteps, kNovelPageDimSteps);
        h.Close();
    }
}

// The page shows its text however fast it comes: at the speed that shows a
// message whole at once, and with the fades of effects skipped.
TEST(NovelPageFrames, TextShownAtOnceStandsOnThePage) {
    const std::vector<std::pair<std::string, int32_t>> rows[] = {
        {{"MsgSpeed", 4}},
        {{"MsgSpeed", 2}, {"EffectSkip", 1}},
    };
    for (const auto& settings : rows) {
        SCOPED_TRACE(settings.back().first);
        EXPECT_EQ(PageAfter({{3, false}, {2, true}}, settings), "######.........");
    }
}

}  // namespace
}  // namespace hs::testing
