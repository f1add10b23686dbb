// String table, message boxes, the command line and the settings store.
#include "host/cp932.h"
#include "host/paths.h"
#include "host/reg_file.h"
#include "platform/command_line.h"
#include "platform/display_settings.h"
#include "platform/message_box.h"
#include "platform/monitors.h"
#include "platform/settings.h"
#include "platform/settings_key.h"
#include "platform/string_table.h"
#include "tests/support/fake_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace hs;
namespace fs = std::filesystem;

namespace {

// Checks text tables, message boxes, command-line parsing, the registry-style key file and the
// settings store against exact expected bytes. Text is CP932 in memory and UTF-8 on disk, so many
// expectations either convert first or spell out the CP932 bytes. The parser and the settings code
// work on the globals g_commandLine and g_settings, which have to be reset before a case or they
// carry over from the one before. The settings tests share a fixture with a temporary folder: a
// test writes the key file as text, loads it, changes g_settings, saves, and then reads the file
// or loads it again. The last tests run the installer as a separate process and load what it wrote
// through the same LoadSettings.
TEST(StringTable, HoldsTheCp932Texts) {
    // The font faces name the Japanese faces this system installs.
    EXPECT_EQ(Cp932ToUtf8(GetResourceText(1)), "IPA\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF");
    EXPECT_EQ(Cp932ToUtf8(GetResourceText(11)), "\xE3\x83\xAC\xE3\x82\xB8\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xAA"
                                                "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\xE3\x81\xA7\xE3\x81\x99");
    EXPECT_STREQ(GetResourceText(3), "(\x97\x5C\x96\xF1)");  // trail byte 0x5C kept
    // Every text survives the round trip: no byte was lost in the table.
    for (int n = 1; n <= kStringTableCount; ++n) {
        std::string text = GetResourceText(n);
        EXPECT_FALSE(text.empty()) << n;
        EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(text)), text) << n;
    }
    // Entry 16 has to keep its line break; an entry flattened to one line would still pass the
    // round trip above.
    EXPECT_NE(std::string(GetResourceText(16)).find('\n'), std::string::npos);
    // Numbers on either side of the table give an empty string and not a null pointer:
    // EXPECT_STREQ treats null and "" as different.
    EXPECT_STREQ(GetResourceText(0), "");
    EXPECT_STREQ(GetResourceText(18), "");
}

// MessageBoxRecorder collects the boxes in place of a real dialog, in call order, so records[0],
// [1] and [2] belong to the three calls below. The caption is passed before the format, and the
// arguments for the format follow it.
TEST(MessageBox, ExpandsTheFormatAndEndsWithCrLfWithin256Bytes) {
    test::MessageBoxRecorder boxes;
    ShowMessageBox(nullptr, MB_ICONHAND, GetResourceText(17), GetResourceText(15), "a.ysc");
    // An ASSERT, because indexing records[0] in an empty vector would be undefined.
    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(Cp932ToUtf8(boxes.records[0].text),
              "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB[a.ysc]\xE3\x81\x8C\xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x97"
              "\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\r\n");
    EXPECT_EQ(boxes.records[0].caption, GetResourceText(17));
    // 300 characters overflow the buffer. The line end has to survive the cut, so the result is
    // 253 x's plus CR and LF, 255 bytes, and the terminating zero makes 256.
    std::string longName(300, 'x');
    ShowMessageBox(nullptr, MB_OK, "c", "%s", longName.c_str());
    EXPECT_EQ(boxes.records[1].text.size(), 255u);
    EXPECT_EQ(boxes.records[1].text.substr(253), "\r\n");
    // This call passes just a text number; the caption and the icon checked below are supplied by
    // ShowShellMessage itself.
    ShowShellMessage(nullptr, 11);
    EXPECT_EQ(boxes.records[2].caption, "HOLLOW\x81\xF5SIGNAL");
    EXPECT_EQ(boxes.records[2].type, MB_ICONHAND);
}

// One input line with the state expected after parsing it. The name is compared only when result
// is 0, so the failing rows leave it empty; the flags are compared in both cases.
struct CommandRow {
    const char* line;
    int result;
    const char* name;
    int isSave, n, s, w;
};

// Runs each row through the parser, which returns 0 or -1, writes the name and the save flag
// through its arguments and sets the options in g_commandLine.
TEST(CommandLine, GrammarTable) {
    // A comma or a space ends an unquoted name, so "/lsave007,/w" gives save007 and then the
    // option w; quotes let a name hold both. Text outside an option is skipped. Option letters are
    // matched by case, which is why "/L1 /q /W" changes nothing. An empty quoted name still sets
    // the save flag but leaves the name at START, whereas "/l" with nothing after it is an error.
    const CommandRow rows[] = {
        {"", 0, "START", 0, 0, 0, 0},
        {"hello world", 0, "START", 0, 0, 0, 0},
        {"/lsave007,/w", 0, "save007", 1, 0, 0, 1},
        {"/l\"my save, 2\" /s", 0, "my save, 2", 1, 0, 1, 0},
        {"/l\"unterminated name", 0, "unterminated name", 1, 0, 0, 0},
        {"/n /s /w", 0, "START", 0, 1, 1, 1},
        {"/L1 /q /W", 0, "START", 0, 0, 0, 0},  // other options are ignored
        {"/w /", -1, "", 0, 0, 0, 1},           // a slash at the very end
        {"/ x", -1, "", 0, 0, 0, 0},
        {"/,", -1, "", 0, 0, 0, 0},
        {"/l", -1, "", 0, 0, 0, 0},
        {"/l,x", -1, "", 0, 0, 0, 0},
        {"/l\x95\x5C.dat", 0, "\x95\x5C.dat", 1, 0, 0, 0},  // trail byte 0x5C stays in the name
        {"/lsave010 /lsave1", 0, "save1", 1, 0, 0, 0},  // the later name, never a mix
        {"/l\"\"", 0, "START", 1, 0, 0, 0},
        {"/lab\xB1" "cd", 0, "ab", 1, 0, 0, 0},  // half-width kana ends a token
    };
    for (const CommandRow& r : rows) {
        SCOPED_TRACE(r.line);
        // The parser sets option flags in the global; without the reset, a flag set by one row
        // would still be seen by the next.
        ResetCommandLine();
        int result = ParseCommandLine(r.line, g_commandLine.LaunchName, g_commandLine.LaunchIsSave);
        EXPECT_EQ(result, r.result);
        if (result == 0) {
            EXPECT_STREQ(g_commandLine.LaunchName, r.name);
        }
        // Checked after a failure too: "/w /" returns -1, yet the option read before the bad slash
        // stays set.
        EXPECT_EQ(g_commandLine.LaunchIsSave, r.isSave);
        EXPECT_EQ(g_commandLine.OptionN, r.n);
        EXPECT_EQ(g_commandLine.OptionShowDialog, r.s);
        EXPECT_EQ(g_commandLine.OptionNoWheel, r.w);
    }
    ResetCommandLine();
    std::string longName = "/l" + std::string(300, 'a') + " /w";
    EXPECT_EQ(ParseCommandLine(longName.c_str(), g_commandLine.LaunchName, g_commandLine.LaunchIsSave), 0);
    // The name is cut to 259 characters, and the 41 left over are skipped as part of the same
    // token. The check of /w below shows that parsing picks up again behind them.
    EXPECT_EQ(std::string(g_commandLine.LaunchName), std::string(259, 'a'));
    EXPECT_EQ(g_commandLine.OptionNoWheel, 1);
}

// The shell has already removed the quotes from argv, so an argument with a space must get them
// back or the parser would end the name at "my". They go after the option letter, giving /l"my
// save". The program name argv[0] is left out, and the UTF-8 bytes E8 A1 A8 become CP932 95 5C.
TEST(CommandLine, ArgumentsAreJoinedWithQuotesRestored) {
    const char* argv[] = {"prog", "/lmy save", "/w", "/l\xE8\xA1\xA8.dat"};
    EXPECT_EQ(JoinCommandLine(4, argv), "/l\"my save\" /w /l\x95\x5C.dat");
}

// Covers binary, dword and string values in one text, together with mixed line ends, a hex list
// continued over a backslash, escaped quotes and a comment line.
TEST(RegFile, ParsesAndWritesTheThreeTypes) {
    RegKeyFile key;
    std::string error;
    ASSERT_TRUE(key.Parse("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\x]\r\n"
                          "\"Bin\"=hex:01,02,\\\n  03\n\"Dw\"=dword:000003e8\n\"Sz\"=\"a \\\"q\\\" \\\\ \xE8\xA1\xA8\"\n"
                          "; comment\n",
                          &error))
        << error;
    ASSERT_NE(key.Find("bin"), nullptr);  // names without regard to case
    EXPECT_EQ(key.Find("Bin")->data, (std::vector<uint8_t>{1, 2, 3}));
    // The text 000003e8 is 1000, held as its four bytes with the lowest first: E8 03 00 00.
    EXPECT_EQ(key.Find("Dw")->data, (std::vector<uint8_t>{0xE8, 3, 0, 0}));
    // Built from the iterators because the data of a string value includes its terminating zero,
    // which a construction from a C string would drop.
    std::string sz(key.Find("Sz")->data.begin(), key.Find("Sz")->data.end());
    EXPECT_EQ(sz, std::string("a \"q\" \\ \x95\x5C") + '\0');
    RegKeyFile again;
    // Parses what Serialize wrote. Comparing by index below also requires the order of the values
    // to be kept.
    ASSERT_TRUE(again.Parse(key.Serialize("software\\x")));
    ASSERT_EQ(again.values().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again.values()[i].data, key.values()[i].data);
        EXPECT_EQ(again.values()[i].type, key.values()[i].type);
    }
    // One bad digit, a dword of nine digits and an unknown type each make the whole parse fail.
    EXPECT_FALSE(RegKeyFile().Parse("\"A\"=hex:0g\n"));
    EXPECT_FALSE(RegKeyFile().Parse("\"A\"=dword:123456789\n"));
    EXPECT_FALSE(RegKeyFile().Parse("\"A\"=weird\n"));
}

// Gives each test an empty configuration and data folder, default settings and one known monitor,
// so that nothing depends on the user's own files or screens.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders; remove_all then clears what an aborted run with the same id may have left.
        dir_ = fs::temp_directory_path() / ("hs_settings_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Must be set before a test asks for KeyPath or the save folder, since both are expected
        // below dir_.
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        g_settings = GameSettings{};
        SetDisplaySource([] { return std::vector<HostDisplay>{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "A"}}; });
    }
    void TearDown() override {
        SetDisplaySource(nullptr);
        fs::remove_all(dir_);
    }
    std::string KeyPath() { return SettingsKey::FilePath(kSettingsSubkey); }
    // Replaces the whole file. SetUp creates only dir_, so the key's folder is made here. The
    // stream is a temporary that closes at the end of the statement, so the text is on disk before
    // the next load.
    void WriteKey(const std::string& text) {
        fs::create_directories(fs::path(KeyPath()).parent_path());
        std::ofstream(KeyPath()) << text;
    }
    // Returns the raw text of the file, or an empty string if it can't be opened.
    std::string ReadKey() {
        std::ifstream in(KeyPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

// The game's key has to exist beforehand, here by WriteKey or the installer. The display settings'
// key differs: OpenSettingsKey makes it when it is missing.
TEST_F(SettingsTest, AMissingKeyFailsTheLoad) {
    EXPECT_EQ(LoadSettings(0, 0), 0);
    EXPECT_FALSE(SaveSettingsChecked());
    EXPECT_FALSE(fs::exists(KeyPath()));  // the program never creates the key
}

// Loads a key, changes values that are saved and values that are not, saves, wipes the memory and
// loads again.
TEST_F(SettingsTest, RoundTripKeepsEveryValueTheProgramDoesNotWrite) {
    // The binary positions are pairs of 32-bit numbers, lowest byte first: 0a,00,00,00 is 10 and
    // f4,01,00,00 is 500, while WndPos holds 100 and 200.
    WriteKey("\"InstallType\"=dword:00000002\n\"MsgPos\"=hex:0a,00,00,00,f4,01,00,00\n"
             "\"InstallDir\"=\"/games/hs\"\n\"InstallSrc\"=\"/media/cd\"\n\"D3D.Tex16\"=dword:00000001\n"
             "\"D3D.DisableTnL\"=dword:00000001\n\"SomethingElse\"=\"kept\"\n\"AutoMsg\"=dword:00000007\n"
             "\"WndPos\"=hex:64,00,00,00,c8,00,00,00\n\"FontName\"=\"Font A\"\n");
    ASSERT_EQ(LoadSettings(0, 3), 1);
    EXPECT_EQ(g_settings.InstallType, 2);
    EXPECT_EQ(g_settings.values[kAutoMsg], 7);
    // The joypad value comes from the second argument of LoadSettings, as the key written above
    // has none.
    EXPECT_EQ(g_settings.values[kJoyPad], 3);
    EXPECT_EQ(g_settings.values[kWndPosX], 100);
    EXPECT_EQ(g_settings.values[kWndPosY], 200);
    EXPECT_EQ(g_settings.MsgPos[1], 500);
    EXPECT_STREQ(g_settings.InstallDir, "/games/hs");
    EXPECT_STREQ(g_settings.FontName, "Font A");

    // The player changes the 28; a script moves the message window.
    for (int i = 0; i < kVolumeCount; ++i) g_settings.values[kVolume + i] = 10 * i;
    g_settings.values[kMute + 20] = 1;
    g_settings.values[kDialog] = 0;
    // A negative position has to come back with its sign.
    g_settings.values[kWndPosX] = -50;
    g_settings.SysVoice = 9;
    std::strcpy(g_settings.SpecialFontName, "\x95\x5C font");
    g_settings.MsgPos[0] = -77;
    g_settings.InstallType = 5;          // never written
    g_settings.values[kD3DTex16] = 0;    // never written
    g_settings.values[kJoyPad] = 1;      // belongs to the display settings
    ASSERT_TRUE(SaveSettingsChecked());
    EXPECT_EQ(g_settings.MsgPos[0], 10);  // back to its loaded value

    // Copied after the save, because the save itself puts MsgPos back.
    const GameSettings saved = g_settings;
    // With a pattern in every byte, a value that the load failed to set can't pass by still
    // holding its old contents. The cast to void* tells the compiler that overwriting the object
    // bytewise is intended.
    std::memset(static_cast<void*>(&g_settings), 0x5A, sizeof g_settings);
    ASSERT_EQ(LoadSettings(0, 0), 1);
    for (int i = 0; i < kSettingValueCount; ++i) {
        // These two differ on purpose: the joypad now comes from the argument 0 and not the 1 set
        // above, and D3D.Tex16 still has the file's 1 although memory held 0.
        if (i == kJoyPad || i == kD3DTex16) continue;
        EXPECT_EQ(g_settings.values[i], saved.values[i]) << i;
    }
    EXPECT_EQ(g_settings.values[kD3DTex16], 1);
    EXPECT_EQ(g_settings.InstallType, 2);
    EXPECT_EQ(g_settings.SysVoice, 9);
    EXPECT_STREQ(g_settings.SpecialFontName, "\x95\x5C font");
    EXPECT_STREQ(g_settings.InstallSrc, "/media/cd");
    EXPECT_EQ(g_settings.MsgPos[0], 10);
    std::string text = ReadKey();
    EXPECT_NE(text.find("\"SomethingElse\"=\"kept\""), std::string::npos);
    EXPECT_NE(text.find("\"SpecialFontName\"=\"\xE8\xA1\xA8 font\""), std::string::npos);  // UTF-8 on disk
}

// A save must re-read the file and replace its own values in it. Writing back what was read at
// load time would lose a value added since.
TEST_F(SettingsTest, SaveMergesWithWhatTheFileHoldsNow) {
    WriteKey("\"AutoMsg\"=dword:00000003\n");
    ASSERT_EQ(LoadSettings(0, 0), 1);
    // Someone else (the display settings' writer, an editor) adds a value.
    WriteKey("\"AutoMsg\"=dword:00000003\n\"Added\"=dword:00000001\n");
    g_settings.values[kAutoMsg] = 9;
    ASSERT_TRUE(SaveSettingsChecked());
    std::string text = ReadKey();
    EXPECT_NE(text.find("\"Added\"=dword:00000001"), std::string::npos);
    // The value was a dword in the file and comes back as four binary bytes, so a reader has to
    // accept either type for a number.
    EXPECT_NE(text.find("\"AutoMsg\"=hex:09,00,00,00"), std::string::npos);
}

TEST_F(SettingsTest, MissingWindowPositionIsCentredOnTheAdapter) {
    // An empty file still counts as an existing key, so the load succeeds and fills in the
    // position itself.
    WriteKey("");
    SetDisplaySource([] {
        return std::vector<HostDisplay>{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "A"},
                                        {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, "B"}};
    });
    ASSERT_EQ(LoadSettings(1, 0), 1);
    // The first argument of LoadSettings picks the monitor. B runs from 1920 to 3200, so its
    // middle is 1920 + 640 = 2560; half of an 800 by 600 window off that gives 2160, and 512 - 300
    // gives 212 for y.
    EXPECT_EQ(g_settings.values[kWndPosX], 1920 + 640 - 400);
    EXPECT_EQ(g_settings.values[kWndPosY], 512 - 300);
    g_settings.values[kWndPosX] = 0;
    ASSERT_EQ(LoadSettings(9, 0), 1);  // no such adapter: the first monitor
    EXPECT_EQ(g_settings.values[kWndPosX], 960 - 400);
    ASSERT_TRUE(SaveSettingsChecked());
    // 0x0230 is 560 and 0x00F0 is 240, that is 960 - 400 and 540 - 300. The height is taken from
    // the full 1080 rows; the 1040-row rectangle would have given 220.
    EXPECT_NE(ReadKey().find("\"WndPos\"=hex:30,02,00,00,f0,00,00,00"), std::string::npos);
}

TEST_F(SettingsTest, ValuesAreReadAtTheFieldSize) {
    // Binary data that fills the text field with no room for a zero.
    std::string longName = "hex:66";
    // Together with the first 66 this makes 1024 bytes, exactly the size of the font name field,
    // so the last byte has to give way to the zero.
    for (int i = 1; i < 1024; ++i) longName += ",66";
    WriteKey("\"FontName\"=" + longName + "\n\"AutoSkip\"=hex:01,02,03,04,05\n\"MsgSpeed\"=hex:03\n"
             "\"InstallDir\"=\"" + std::string(300, 'd') + "\"\n");
    g_settings.values[kAutoSkip] = 77;
    // The upper three bytes are marked so that a one-byte value can be seen to replace the lowest
    // byte alone: 0x01010100 becomes 0x01010103.
    g_settings.values[kMsgSpeed] = 0x01010100;
    std::strcpy(g_settings.InstallDir, "kept");
    ASSERT_EQ(LoadSettings(0, 0), 1);
    EXPECT_EQ(g_settings.values[kAutoSkip], 77);          // longer than the field: not read
    EXPECT_EQ(g_settings.values[kMsgSpeed], 0x01010103);  // shorter: only its bytes
    EXPECT_EQ(strnlen(g_settings.FontName, 1024), 1023u);  // always terminated
    // A string too long for its field is skipped whole, not cut, so the earlier text remains.
    EXPECT_STREQ(g_settings.InstallDir, "kept");
}

TEST_F(SettingsTest, MessageWindowPositionAndSpeed) {
    // Each row holds the stored position and the one expected back. 10,500 comes back as 0,378,
    // while -20,100 and the limit 0,378 itself come back unchanged, so a negative x is allowed.
    struct Row { int x, y, ex, ey; } rows[] = {{10, 500, 0, 378}, {-20, 100, -20, 100}, {0, 378, 0, 378}};
    for (auto r : rows) {
        g_settings.MsgPos[0] = r.x;
        g_settings.MsgPos[1] = r.y;
        int32_t x, y;
        GetMessageWindowPos(x, y);
        EXPECT_EQ(x, r.ex);
        EXPECT_EQ(y, r.ey);
    }
    g_settings.values[kMsgSpeed] = 4;
    EXPECT_EQ(GetEffectiveMsgSpeed(0), 4);
    // With the argument 1 a stored speed of 4 takes effect as 2; with 0 it is used as stored.
    EXPECT_EQ(GetEffectiveMsgSpeed(1), 2);
}

TEST_F(SettingsTest, SaveFolderAndExtension) {
    PrepareSaveFolder();
    // The folder name holds U+2020, which is E2 80 A0 in UTF-8 and 81 F5 in CP932. SaveFolderPath
    // returns the UTF-8 form for the file system, while SaveFolder and SaveFileExtension are
    // CP932.
    fs::path expected = dir_ / "data" / "Yolvane" / "HOLLOW\xE2\x80\xA0SIGNAL";
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(SaveFolderPath(), expected.string());
    EXPECT_EQ(Cp932ToUtf8(SaveFolder), expected.string());
    EXPECT_STREQ(SaveFileExtension, "HOLLOW\x81\xF5SIGNALSave-Yolvane");
    PrepareSaveFolder();  // an existing folder is fine
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST_F(SettingsTest, DisplayKeyIsCreatedOnOpen) {
    auto key = OpenSettingsKey(kDisplaySettingsSubkey);
    ASSERT_NE(key, nullptr);
    key->SetDword("Adapter", 2);
    // The value has to be in the file once the key is closed, because the next lines open it anew
    // and read it from there.
    CloseSettingsKey(key);
    auto again = SettingsKey::Open(kDisplaySettingsSubkey);
    ASSERT_NE(again, nullptr);
    int32_t adapter = 0;
    // The lower-case name checks that a lookup ignores case here as well; 4 is the size of the
    // receiving variable in bytes.
    EXPECT_TRUE(again->Query("adapter", &adapter, 4));
    EXPECT_EQ(adapter, 2);
}

// A settings file of its own keeps its permissions when it is written. A
// symbolic link in its place (wherever it leads) is neither read nor written
// through: the link and its file stay exactly as they were.
TEST_F(SettingsTest, ASettingsFileKeepsItsModeAndALinkInItsPlaceIsNeitherReadNorWritten) {
    WriteKey("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\software\\Yolvane\\HOLLOWSIGNAL]\n");
    const fs::perms privateMode = fs::perms::owner_read | fs::perms::owner_write;
    // Owner-only access is unlikely to be the default for a new file, so a save that replaced the
    // file without copying its mode would show up below.
    fs::permissions(KeyPath(), privateMode);
    ASSERT_EQ(LoadSettings(0, 0), 1);
    ASSERT_TRUE(SaveSettingsChecked());
    EXPECT_EQ(fs::status(KeyPath()).permissions(), privateMode);

    const fs::path real = dir_ / "dotfiles" / "HOLLOWSIGNAL.reg";
    fs::create_directories(real.parent_path());
    fs::rename(KeyPath(), real);
    // The target is relative to the folder of the link, two levels below dir_. If the key's path
    // gets deeper or shallower, this has to follow, or the link would dangle and the load would
    // fail for another reason.
    fs::create_symlink("../../dotfiles/HOLLOWSIGNAL.reg", KeyPath());
    const std::string before = [&] {
        std::ifstream in(real);
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }();
    // Gives the save something to change, so that a write through the link would alter the text
    // compared below.
    g_settings.values[kMsgSpeed] = 3;
    EXPECT_EQ(LoadSettings(0, 0), 0) << "read through the link";
    EXPECT_FALSE(SaveSettingsChecked()) << "written through the link";
    EXPECT_TRUE(fs::is_symlink(KeyPath()));
    std::ifstream in(real);
    std::stringstream after;
    after << in.rdbuf();
    EXPECT_EQ(after.str(), before);
    EXPECT_EQ(fs::status(real).permissions(), privateMode);
    // A link that points nowhere yet is not written through by the display
    // settings' key, which is otherwise made when missing.
    const std::string display = SettingsKey::FilePath(kDisplaySettingsSubkey);
    // The folder dotfiles exists by now, so a write through this link could create the file; its
    // absence at the end shows that the link was refused.
    const fs::path nowhere = dir_ / "dotfiles" / "HOLLOWSIGNAL_Disp.reg";
    fs::create_symlink(nowhere, display);
    EXPECT_EQ(OpenSettingsKey(kDisplaySettingsSubkey), nullptr);
    EXPECT_FALSE(SaveDisplaySettings(DisplaySettings{}));
    EXPECT_TRUE(fs::is_symlink(display));
    EXPECT_FALSE(fs::exists(nowhere));
}

// A failed save of the display settings says so, as the game settings do.
TEST_F(SettingsTest, AFailedSaveIsReportedOnStandardError) {
    // A folder where the key's file should be: nothing can be written there,
    // whoever runs the test.
    const std::string display = SettingsKey::FilePath(kDisplaySettingsSubkey);
    fs::create_directories(display);
    // Each capture has to be ended by GetCapturedStderr before the next one starts.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveDisplaySettings(DisplaySettings{}));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("display settings not saved"), std::string::npos) << err;
    fs::create_directories(KeyPath());
    testing::internal::CaptureStderr();
    // SaveSettings returns 1 even though nothing was saved, and the failure appears only on
    // standard error. Code that needs the outcome has to call SaveSettingsChecked.
    EXPECT_EQ(SaveSettings(), 1);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("settings not saved"), std::string::npos) << err;
}

TEST_F(SettingsTest, InstallerWritesDefaultsOnceUnlessForced) {
    fs::create_directories(dir_ / "game");
    // Put in front of the command so that the installer writes below the test's own folder; the
    // quotes keep the path one word in the shell.
    std::string env = "XDG_CONFIG_HOME='" + (dir_ / "config").string() + "' ";
    std::string cmd = env + "'" HS_HSTOOL "' install --data '" + (dir_ / "game").string() + "' --type 3 >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(LoadSettings(0, 0), 1);
    EXPECT_EQ(g_settings.InstallType, 3);
    EXPECT_EQ(std::string(g_settings.InstallDir), (dir_ / "game").string());
    EXPECT_EQ(std::string(g_settings.InstallSrc), (dir_ / "game").string());
    // 0,378 is the limit that GetMessageWindowPos enforces, so the default position passes through
    // it unchanged.
    EXPECT_EQ(g_settings.MsgPos[0], 0);
    EXPECT_EQ(g_settings.MsgPos[1], 378);
    EXPECT_EQ(g_settings.values[kMsgSpeed], 2);
    EXPECT_EQ(g_settings.values[kAutoMsg], 7);
    EXPECT_EQ(g_settings.values[kSkipType], 1);
    EXPECT_EQ(g_settings.values[kMsgAlpha], 7);
    EXPECT_EQ(g_settings.values[kDeactivePlay], 1);
    EXPECT_EQ(g_settings.values[kSkipIcon], 1);
    EXPECT_EQ(g_settings.values[kDialog], 1);
    EXPECT_EQ(g_settings.values[kVolume + 18], 600);
    EXPECT_EQ(g_settings.values[kVolume + 0], 1000);
    EXPECT_EQ(g_settings.values[kVolume + 20], 1000);
    EXPECT_STREQ(g_settings.FontName, GetResourceText(1));
    // An existing key is left alone; --force replaces it.
    g_settings.values[kMsgSpeed] = 4;
    ASSERT_TRUE(SaveSettingsChecked());
    std::string again = env + "'" HS_HSTOOL "' install --data '" + (dir_ / "game").string() + "' 2>/dev/null";
    // Finding an existing key is not an error: the installer exits with 0 and the speed of 4 saved
    // above survives.
    ASSERT_EQ(std::system(again.c_str()), 0);
    ASSERT_EQ(LoadSettings(0, 0), 1);
    EXPECT_EQ(g_settings.values[kMsgSpeed], 4);
    ASSERT_EQ(std::system((again + " --force >/dev/null").c_str()), 0);
    ASSERT_EQ(LoadSettings(0, 0), 1);
    // 2 is the installer's default again, so --force dropped the player's 4.
    EXPECT_EQ(g_settings.values[kMsgSpeed], 2);
    std::string bad = env + "'" HS_HSTOOL "' install --data /no/such/folder 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

TEST_F(SettingsTest, InstallerWritesEveryDefaultOfTheResetTable) {
    fs::create_directories(dir_ / "game");
    std::string cmd = "XDG_CONFIG_HOME='" + (dir_ / "config").string() + "' '" HS_HSTOOL "' install --data '" +
                      (dir_ / "game").string() + "' >/dev/null";
    // A failed run has to stop the test here, since the load below depends on the key it writes.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // A pattern first: a value the installer left out would show through.
    for (int32_t& v : g_settings.values) v = 0x5A5A5A5A;
    g_settings.SysVoice = 0x5A5A5A5A;
    ASSERT_EQ(LoadSettings(0, 0), 1);
    const std::pair<int, int32_t> rows[] = {
        {kEffectSkip, 0}, {kSimpleWindow, 0}, {kCursorHide, 0}, {kRButtonMode, 0}, {kMsgSpeed, 2},
        {kAutoMsg, 7}, {kSkipType, 1}, {kUseDefaultFont, 0}, {kMsgAlpha, 7}, {kSelSkip, 0},
        {kSelAuto, 0}, {kDeactivePlay, 1}, {kDisablePan, 0}, {kSkipIcon, 1}, {kDialog, 1},
        {kVoiceSkip, 0}, {kDisableCursor, 0}, {kDisableQuick, 0}, {kDisplayMode, 0},
    };
    // The index is printed on failure because the loop would otherwise not tell which setting
    // differs.
    for (const auto& [index, value] : rows) EXPECT_EQ(g_settings.values[index], value) << index;
    for (int g = 0; g < kVolumeCount; ++g) {
        // Volume 18 starts at 600 and the others at 1000.
        EXPECT_EQ(g_settings.values[kVolume + g], g == 18 ? 600 : 1000) << g;
        EXPECT_EQ(g_settings.values[kMute + g], 0) << g;
    }
    EXPECT_EQ(g_settings.SysVoice, 0);
}

// Tries each bad name as --data and as --src, and expects a non-zero exit, a message naming the
// reason and no key file.
TEST_F(SettingsTest, InstallerRefusesFolderNamesTheEngineCannotUse) {
    struct Case {
        const char* what;
        const char* folder;
        const char* message;
    };
    const Case cases[] = {
        // The engine keeps InstallDir in CP932, which has no a-umlaut.
        {"outside CP932", "d\xC3\xA4t\xC3\xA4", "not representable in CP932"},
        // Its path resolver splits at a backslash.
        {"backslash", "game\\data", "backslash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_ / c.folder;
        // The folder really exists, so a refusal can't come from a missing folder.
        fs::create_directories(folder);
        const std::string err = (dir_ / "err.txt").string();
        for (const char* option : {"--data", "--src"}) {
            // For --src a usable --data is passed as well, which leaves the source folder as the
            // one thing to refuse. The shell empties err.txt on each run, so the text read below
            // belongs to this run.
            std::string cmd = "XDG_CONFIG_HOME='" + (dir_ / "config").string() + "' '" HS_HSTOOL "' install " +
                              (std::string(option) == "--src" ? "--data '" + dir_.string() + "' " : "") + option +
                              " '" + folder.string() + "' 2>'" + err + "'";
            EXPECT_NE(std::system(cmd.c_str()), 0) << option;
            // The names have to be checked before anything is written, as a refusal must not leave
            // a key behind.
            EXPECT_FALSE(fs::exists(KeyPath()));
            std::ifstream in(err);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        }
    }
    // A CP932 character whose trail byte is 0x5C is no backslash.
    const fs::path folder = dir_ / "\xE5\x8D\x81";  // U+5341, CP932 0x8F 0x5C
    fs::create_directories(folder);
    std::string cmd = "XDG_CONFIG_HOME='" + (dir_ / "config").string() + "' '" HS_HSTOOL "' install --data '" +
                      folder.string() + "' >/dev/null";
    // A search for the byte 0x5C in the CP932 form would wrongly refuse this folder; the check has
    // to go by whole characters.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(fs::exists(KeyPath()));
}

}  // namespace
