// Layer animations: the ".anm" file and its writer, loading the frames,
// the step lookup and the advance.
#include "tests/scene_fixture.h"

#include <cstdlib>
#include <fstream>

namespace hs::testing {
namespace {

// Each layer of a test scene gets one full-channel primary, so a single pixel tells which surface
// it came from. Blue stands for both cel 2 and the background, which works because the test with a
// blue background never steps to cel 2.
constexpr Colour kRed{255, 0, 0};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kBlue{0, 0, 255};

// The text after the semicolon is dropped, so the name reads back as "walker". A step line gives
// image, duration and an optional blend percentage, and step counts exist only once
// ComputeStepCounts has run on the parsed record.
TEST(AnmFile, WriterAndReaderAgree) {
    const std::vector<uint8_t> bytes = AnmBytes(
        "name walker ; the picture\n"
        "sequence 0 loop\n"
        "  step 1 100\n"
        "  step 2 150 50\n"
        "sequence 7\n"
        "  step 0 30\n");
    // The size is one constant however little the text names: the writer fills in every sequence
    // and step that is left out.
    ASSERT_EQ(bytes.size(), kAnmFileSize);
    // The record holds 100 sequences of 100 steps, over 120 KB, so it is kept on the heap and not
    // on the test's stack.
    auto a = std::make_unique<LayerAnimation>();
    ASSERT_TRUE(ParseAnmFile(bytes.data(), bytes.size(), *a));
    ComputeStepCounts(*a);
    EXPECT_STREQ(a->name, "walker");
    EXPECT_EQ(a->sequences[0].loop, 1u);
    EXPECT_EQ(a->sequences[0].image[1], 2);
    EXPECT_EQ(a->sequences[0].duration[1], 150u);
    EXPECT_EQ(a->sequences[0].blendPercent[1], 50u);
    EXPECT_EQ(a->states[0].stepCount, 2);
    EXPECT_EQ(a->states[7].stepCount, 1);
    EXPECT_EQ(a->states[3].stepCount, 0);  // not named: ends at once

    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(AnmFromText("sequence 0\nstep 1 10\n", &out, &error));  // no name
    EXPECT_FALSE(AnmFromText("name a\nstep 1 10\n", &out, &error));      // no sequence
    // Sequences are numbered 0 to 99, so 100 is the first number refused.
    EXPECT_FALSE(AnmFromText("name a\nsequence 100\n", &out, &error));
    // The name field has 13 bytes in the file and this name has 14 characters.
    EXPECT_FALSE(AnmFromText("name thirteen_chars\n", &out, &error));
    // The text writer takes blend percentages up to 100 at most here, although the field in the
    // file is a full 32-bit number and can hold more.
    EXPECT_FALSE(AnmFromText("name a\nsequence 1\nstep 1 10 101\n", &out, &error));
}

TEST(AnmFile, AShortFileIsReadAsFarAsItGoes) {
    const std::vector<uint8_t> bytes = AnmBytes(
        "name walker\n"
        "sequence 0 loop\n"
        "  step 1 100\n"
        "  step 2 150 50\n"
        "sequence 1\n"
        "  step 3 70\n");
    // Where sequence 0's second step and sequence 1 stand in the file.
    const size_t step1 = 13 + 4 + 12, sequence1 = 13 + 1204;
    // Each row cuts the file at `length` and gives the values expected afterwards; 7 and "old"
    // mean the field was not reached. A number is taken only when all four of its bytes are there:
    // at step1 + 6 the image (2) is read, while the duration with two bytes left stays 7.
    const struct {
        const char* what;
        size_t length;
        const char* name;
        int32_t image1;
        uint32_t duration1;
        uint32_t loop1;
        int32_t image10;
    } cases[] = {
        {"empty", 0, "old", 7, 7, 7, 7},
        {"half the name", 3, "wal", 7, 7, 7, 7},
        {"the name only", 13, "walker", 7, 7, 7, 7},
        {"a step's image, not its time", step1 + 4, "walker", 2, 7, 7, 7},
        {"half a time", step1 + 6, "walker", 2, 7, 7, 7},
        {"up to sequence 1", sequence1, "walker", 2, 150, 7, 7},
        {"into sequence 1", sequence1 + 8, "walker", 2, 150, 0, 3},
        {"the whole file", bytes.size(), "walker", 2, 150, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A record that still holds something everywhere shows what was read.
        auto a = std::make_unique<LayerAnimation>();
        // "old" is as long as the three bytes read in the "half the name" case, so its terminator
        // stands right behind them and the result compares as "wal".
        std::strcpy(a->name, "old");
        for (AnimSequence& s : a->sequences) {
            s.loop = 7;
            std::fill(std::begin(s.image), std::end(s.image), 7);
            std::fill(std::begin(s.duration), std::end(s.duration), 7u);
        }
        ASSERT_TRUE(ParseAnmFile(bytes.data(), c.length, *a));
        EXPECT_STREQ(a->name, c.name);
        EXPECT_EQ(a->sequences[0].image[1], c.image1);
        EXPECT_EQ(a->sequences[0].duration[1], c.duration1);
        EXPECT_EQ(a->sequences[1].loop, c.loop1);
        EXPECT_EQ(a->sequences[1].image[0], c.image10);
        // The very last step tells whether the read went to the end: the whole file stores a
        // duration of 0 there, and every shorter length leaves the 7.
        EXPECT_EQ(a->sequences[99].duration[99], c.length == bytes.size() ? 0u : 7u);
    }
}

TEST(AnmFile, HstoolWritesTheFile) {
    TempDir dir;
    ASSERT_TRUE(dir.made());
    {
        // The stream lives in its own block so that it is closed, and the text written out, before
        // the tool reads the file.
        std::ofstream src(dir.Path("a.txt"));
        src << "name bird\nsequence 2 loop\nstep 1 40\n";
    }
    const std::string cmd = std::string(HS_HSTOOL) + " anm " + dir.Path("a.anm") + " " + dir.Path("a.txt");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(dir.Path("a.anm"), bytes, 1 << 20));
    EXPECT_EQ(bytes, AnmBytes("name bird\nsequence 2 loop\nstep 1 40\n"));
    // The binary file just written is handed over as if it were source text; the tool has to
    // report failure through its exit status.
    const std::string bad = std::string(HS_HSTOOL) + " anm " + dir.Path("b.anm") + " " + dir.Path("a.anm") +
                            " 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

// Tests add a picture and its animation, load them into a layer, start a sequence and then advance
// it with times they choose themselves, so no result depends on the real clock.
class LayerAnimationTest : public SceneTest {
protected:
    // "cel.yip": frame 1 red 100 x 100, cel 1 green and cel 2 blue (20 x 20 at (10, 10)).
    void AddCelPicture(const std::string& anm, int extraFrames = 0) {
        std::vector<YipSourceFrame> frames = {SolidFrame(100, 100, kRed), SolidFrame(20, 20, kGreen, 10, 10),
                                              SolidFrame(20, 20, kBlue, 10, 10)};
        // Frame 0 is the picture itself and frames 1 and 2 are the cels; the extra frames only
        // raise the count, so 98 of them make 101.
        for (int i = 0; i < extraFrames; ++i) frames.push_back(SolidFrame(2, 2, kBlue));
        AddLayerPicture("cel", frames, FlatMask(100, 100, 255));
        Add("Chip_c.arc", "cel.anm", AnmBytes(anm));
        Flush();
    }
};

TEST_F(LayerAnimationTest, LoadsIntoAPictureLayer) {
    AddCelPicture("name cel\nsequence 0 loop\nstep 1 100\nstep 2 100\n");
    const LayerLoadOutcome out = LoadAnimationIntoLayer(2, "cel", 30, 40);
    ASSERT_TRUE(out.ok()) << out.file;
    const LayerRecord& l = Layer(2);
    EXPECT_EQ(l.animated, 1);
    EXPECT_EQ(l.dstRect.left, 30);
    EXPECT_EQ(l.dstRect.right, 130);
    EXPECT_EQ(Animation(2).frameCount, 3);
    EXPECT_EQ(Animation(2).frames[1].x, 10);
    EXPECT_EQ(At(LayerBaseSlot(2) + 2, 0, 0), kBlue);
    // Loading a picture over it frees the cels.
    AddLayerPicture("cz", {SolidFrame(8, 8, kRed)}, FlatMask(8, 8, 255));
    Flush();
    // Index 1 here reaches layer record 2, as the checks below show: this call counts layers one
    // lower than LoadAnimationIntoLayer does.
    ASSERT_TRUE(LoadPictureLayer(1, "cz", 0, 0, 0, 0).ok());
    EXPECT_EQ(Layer(2).animated, 0);
    EXPECT_EQ(SlotSurface(LayerBaseSlot(2) + 2), nullptr);
    EXPECT_EQ(Animation(2).name[0], '\0');
}

TEST_F(LayerAnimationTest, StepsPastItsFramesShowNothingAndOnlyTooManyFramesAreRefused) {
    // Cel 3 needs four frames, the picture holds three; cel -5 is no cel.
    std::vector<uint8_t> anm = AnmBytes("name cel\nsequence 4 loop\nstep 3 100\nstep 1 100\nstep 0 100\n");
    // Past the 13-byte name and four sequences of 1204 bytes lies sequence 4; past its 4-byte loop
    // flag and two 12-byte steps lies the third step's image. Unlike -1, the value -5 does not end
    // the sequence, so three steps are still counted.
    StoreU32(&anm[13 + 4 * 1204 + 4 + 2 * 12], uint32_t(-5));
    AddCelPicture("name cel\n");
    Add("Chip_c.arc", "cel.anm", anm);
    Flush();
    ASSERT_TRUE(LoadAnimationIntoLayer(1, "cel", 300, 200).ok());
    EXPECT_EQ(Layer(1).animated, 1);
    EXPECT_EQ(Animation(1).frameCount, 3);
    EXPECT_EQ(Animation(1).states[4].stepCount, 3);
    AddBackground("bgblue", {SolidFrame(800, 600, kBlue)});
    Flush();
    ASSERT_TRUE(LoadBackground("bgblue", 0, 0, 0).ok());
    const uint32_t t0 = 5000;
    StartAnimationSequence(1, 4, t0);
    // Three steps of 100 ms: the refused cels 3 and -5 show as cel 0, the bare picture. At 350 the
    // loop starts over with 350 as its new start, so 460 is 110 ms in and reaches step 1 again.
    // The rows must stay in order, since an advance moves one step at most.
    const struct {
        uint32_t at;
        int32_t cel;
        Colour atCel;
    } steps[] = {{50, 0, kRed}, {150, 1, kGreen}, {250, 0, kRed}, {350, 0, kRed}, {460, 1, kGreen}};
    for (const auto& s : steps) {
        AdvanceLayerAnimations(0, t0 + s.at);
        EXPECT_EQ(CurrentCel(1, 4), s.cel) << s.at;
        ComposeScene(0);
        EXPECT_EQ(Back(315, 215), s.atCel) << s.at;  // where cel 1 stands in the picture
        // The picture lies at (300, 200) and cel 1 covers 310 to 329 across and 210 to 229 down.
        // So (350, 250) is picture beside the cel, and x = 295 is background left of the layer.
        EXPECT_EQ(Back(350, 250), kRed) << s.at;
        EXPECT_EQ(Back(295, 250), kBlue) << s.at;
    }

    AddCelPicture("name cel\nsequence 0\nstep 1 100\n", 98);  // 101 frames
    // A refused load also empties the layer: the animation that was running there is gone, cels
    // included.
    EXPECT_FALSE(LoadAnimationIntoLayer(1, "cel", 0, 0).ok());
    EXPECT_EQ(Layer(1).animated, 0);
    EXPECT_EQ(SlotSurface(LayerBaseSlot(1) + 1), nullptr);
    EXPECT_FALSE(LoadAnimationIntoLayer(1, "nosuch", 0, 0).ok());
}

TEST_F(LayerAnimationTest, ShortAndLongFilesLoad) {
    const std::vector<uint8_t> whole = AnmBytes("name cel\nsequence 0 loop\nstep 1 100\nstep 2 100\n");
    // Cut inside sequence 0's second step: its image is read, its time is not.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 13 + 4 + 12 + 4);
    std::vector<uint8_t> longer = whole;
    longer.resize(whole.size() + 10000, 0xEE);
    AddCelPicture("name cel\nsequence 0\nstep 1 10\n");
    Add("Chip_c.arc", "cut.anm", cut);
    Add("Chip_c.arc", "cellong.anm", longer);
    Flush();
    ASSERT_TRUE(LoadAnimationIntoLayer(1, "cut", 0, 0).ok());
    // The name inside the file picks the picture, not the name of the file: there is no "cut.yip",
    // and "cel.yip" is loaded.
    EXPECT_STREQ(Animation(1).name, "cel");
    EXPECT_EQ(Animation(1).sequences[0].image[1], 2);
    // Parsing leaves unread fields as they were, so this 0 relies on the record being clear before
    // the file is read into it.
    EXPECT_EQ(Animation(1).sequences[0].duration[1], 0u);
    EXPECT_EQ(Animation(1).states[0].stepCount, 100);  // the cleared rest shows nothing
    EXPECT_EQ(Animation(1).states[1].stepCount, 100);
    ASSERT_TRUE(LoadAnimationIntoLayer(2, "cellong", 0, 0).ok());
    EXPECT_EQ(Animation(2).sequences[0].duration[1], 100u);
    EXPECT_EQ(Animation(2).states[0].stepCount, 2);
}

// `step` is the step the sequence is on before the call and `elapsed` the milliseconds since its
// start. `result` is the step to show, or -1 once the sequence has run out.
struct FindCase {
    const char* name;
    int32_t step;
    uint32_t elapsed;
    int32_t result;
    double blend;
};

class FindAnimFrameTable : public LayerAnimationTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindAnimFrameTable, Finds) {
    // Steps of 100, 100 (fading in over 50 %) and 100 ms.
    LayerAnimation& a = Animation(0);
    a.sequences[0] = AnimSequence{};
    // The -1 ends the sequence, which leaves three steps; the counts have to be computed after the
    // images are set.
    const int32_t images[4] = {1, 2, 1, -1};
    for (int i = 0; i < 4; ++i) {
        a.sequences[0].image[i] = images[i];
        a.sequences[0].duration[i] = 100;
    }
    a.sequences[0].blendPercent[1] = 50;
    ComputeStepCounts(a);
    const FindCase& c = GetParam();
    a.states[0].step = c.step;
    // Starting from a value no blend can have shows that the call writes it in every case, even
    // when it returns -1.
    double blend = -1;
    EXPECT_EQ(FindAnimFrame(0, 0, c.elapsed, &blend), c.result);
    EXPECT_DOUBLE_EQ(blend, c.blend);
}

// FadingIn: 125 ms is 25 ms into step 1, whose fade lasts 50 % of 100 ms, so the blend is 25 / 50
// = 0.5. At 160 the step is 60 ms old and the fade is over. The case names become test names, so
// they hold letters only.
INSTANTIATE_TEST_SUITE_P(Cases, FindAnimFrameTable,
                         ::testing::Values(FindCase{"First", 0, 50, 0, 1.0},
                                           FindCase{"EndOfStepIsInIt", 0, 100, 0, 1.0},
                                           FindCase{"FadingIn", 0, 125, 1, 0.5},
                                           FindCase{"FadeDone", 1, 160, 1, 1.0},
                                           // Far ahead: one step at a time.
                                           FindCase{"NoSkip", 0, 250, 1, 1.0},
                                           FindCase{"PastTheEndStepsOn", 0, 900, 1, 1.0},
                                           FindCase{"PastTheEndAtLast", 2, 900, -1, 1.0}),
                         [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// Percentages above 100 stretch the fade past the step; the largest a file
// can hold make a window longer than any 32-bit duration.
TEST_F(LayerAnimationTest, BlendWindowsPastTheStepFadeThroughIt) {
    LayerAnimation& a = Animation(0);
    a.sequences[0] = AnimSequence{};
    a.sequences[0].image[0] = 1;
    a.sequences[0].duration[0] = 100;
    a.sequences[0].blendPercent[0] = 400;
    a.sequences[0].image[1] = 1;
    // Steps 0 and 1 together last exactly UINT32_MAX ms, so the largest elapsed time still falls
    // in step 1.
    a.sequences[0].duration[1] = UINT32_MAX - 100;
    a.sequences[0].blendPercent[1] = UINT32_MAX;
    a.sequences[0].image[2] = -1;
    ComputeStepCounts(a);
    double blend = -1;
    EXPECT_EQ(FindAnimFrame(0, 0, 100, &blend), 0);
    // 400 % of 100 ms is a window of 400 ms, so the step ends with the fade a quarter done.
    EXPECT_DOUBLE_EQ(blend, 0.25);
    // The window is about 1.8e17 ms, so 1000 ms into it the blend is tiny but above 0. With the
    // product cut to 32 bits it would be 101 / 100, a window of 1 ms, and the blend would already
    // be 1.
    EXPECT_EQ(FindAnimFrame(0, 0, 100 + 1000, &blend), 1);
    EXPECT_GT(blend, 0.0);
    EXPECT_LT(blend, 1e-9);
    EXPECT_EQ(FindAnimFrame(0, 0, UINT32_MAX, &blend), 1);
    EXPECT_LT(blend, 1e-6);
}

TEST_F(LayerAnimationTest, LoopEndsAtItsNextEndOnRequestAndStopRemovesTheCel) {
    AddCelPicture("name cel\nsequence 0 loop\nstep 1 100\nstep 2 100\nsequence 1\n");
    ASSERT_TRUE(LoadAnimationIntoLayer(1, "cel", 0, 0).ok());
    uint32_t now = 5000;
    StartAnimationSequence(1, 0, now);
    StartAnimationSequence(1, 1, now);
    // The result is 2 when layer 1 has to be drawn again and 0 when nothing changed.
    EXPECT_EQ(AdvanceLayerAnimations(0, now + 10), 2);  // layer 1: sequence 1 has no steps, finished at once
    EXPECT_EQ(Animation(1).states[1].finished, 1);
    EXPECT_EQ(CurrentCel(1, 0), 1);
    EXPECT_EQ(AdvanceLayerAnimations(0, now + 150), 2);
    EXPECT_EQ(CurrentCel(1, 0), 2);
    EXPECT_EQ(AdvanceLayerAnimations(0, now + 210), 2);  // starts over
    EXPECT_EQ(Animation(1).states[0].restarted, 1);
    // The new round counts from the time of the advance, not from the exact end at 200, so the 10
    // ms of delay are not carried over.
    EXPECT_EQ(Animation(1).states[0].startTime, now + 210);
    now += 210;
    // The request does not cut the round short: the sequence plays to its end at 200 ms, and the
    // layer counts as waited for until then.
    EndAnimationSequence(1, 0, 1);
    EXPECT_EQ(IsLayerAnimationWaiting(), 1);
    // This advance is needed although its result is not checked: from step 0, a jump straight to
    // 250 would only reach step 1 and not the end.
    AdvanceLayerAnimations(0, now + 150);
    EXPECT_EQ(AdvanceLayerAnimations(0, now + 250), 2);
    const AnimSequenceState& st = Animation(1).states[0];
    EXPECT_EQ(st.finished, 1);
    EXPECT_EQ(st.running, 0);
    EXPECT_EQ(IsLayerAnimationWaiting(), 0);
    EXPECT_EQ(CurrentCel(1, 0), 2);  // the last cel stays
    EXPECT_EQ(AdvanceLayerAnimations(0, now + 300), 0);
    StopAnimationSequence(1, 0);
    EXPECT_EQ(CurrentCel(1, 0), 0);
    // The sequence no longer runs, but its removed cel must vanish from the screen, so the layer
    // is reported once more and the mark is cleared.
    EXPECT_EQ(AdvanceLayerAnimations(0, now + 310), 2);  // dirty
    EXPECT_EQ(Animation(1).dirty, 0);
}

TEST_F(LayerAnimationTest, HiddenLayersCatchUpOneStepAFrame) {
    AddCelPicture("name cel\nsequence 0\nstep 1 100\nstep 2 100\nstep 1 100\n");
    ASSERT_TRUE(LoadAnimationIntoLayer(1, "cel", 0, 0).ok());
    StartAnimationSequence(1, 0, 1000);
    Layer(1).visible = 0;
    // A hidden layer's sequence stands at its step while its start time stays, so at 1260 it is
    // 260 ms in, which is step 2 by time, and it gets there over two advances.
    EXPECT_EQ(AdvanceLayerAnimations(0, 1250), 0);
    EXPECT_EQ(Animation(1).states[0].step, 0);
    Layer(1).visible = 1;
    AdvanceLayerAnimations(0, 1260);
    EXPECT_EQ(Animation(1).states[0].step, 1);
    AdvanceLayerAnimations(0, 1270);
    EXPECT_EQ(Animation(1).states[0].step, 2);
    // A pause shifts the start of a running sequence of a shown layer.
    ShiftSceneTimers(500, 0);
    EXPECT_EQ(Animation(1).states[0].startTime, 1500u);
}

TEST_F(LayerAnimationTest, SavedRecordsRoundTripAndBadStepsAreRefused) {
    AddCelPicture("name cel\nsequence 0 loop\nstep 1 100\nstep 2 100\n");
    ASSERT_TRUE(LoadAnimationIntoLayer(1, "cel", 3, 4).ok());
    StartAnimationSequence(1, 0, 777);
    ByteWriter w;
    WriteRecord(w, Animation(1));
    ASSERT_EQ(w.size(), SyncedSize<LayerAnimation>());
    auto back = std::make_unique<LayerAnimation>();
    ByteReader r(w.buffer());
    ASSERT_TRUE(ReadRecord(r, *back));
    EXPECT_STREQ(back->name, "cel");
    EXPECT_EQ(back->originX, 3);
    EXPECT_EQ(back->states[0].startTime, 777u);
    EXPECT_EQ(back->frames[2].width, 20);
    // The cels' places and sizes are in the saved record, but the count comes back as 0 because no
    // surfaces have been loaded for them yet.
    EXPECT_EQ(back->frameCount, 0);  // the frames are loaded again from the name

    std::vector<uint8_t> bad = w.buffer();
    // The offset is counted by hand in the written record, so a change to the fields in front of
    // it moves it. Steps 0 and 1 are the valid ones here.
    StoreU32(&bad[122832 + 4], 5);  // sequence 0's step past its two steps
    ByteReader br(bad);
    EXPECT_FALSE(ReadRecord(br, *back));
    // A cel no picture can hold came from the file as it stood: it comes
    // back, and shows nothing.
    bad = w.buffer();
    // Sequence 0 begins at byte 16 of the saved record, not at 13 as in the file; its first image
    // follows the 4-byte loop flag.
    StoreU32(&bad[16 + 4], 300);
    ByteReader br2(bad);
    ASSERT_TRUE(ReadRecord(br2, *back));
    EXPECT_EQ(back->sequences[0].image[0], 300);
}

}  // namespace
}  // namespace hs::testing
