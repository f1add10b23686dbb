// Transition control: progress from time, the effect skip, the hold limit,
// ending and the page swap, the animated layers drawn over a running
// transition, rule images and the ramp, their save records, and the script's
// transition and rule-image instructions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "scene/transition.h"
#include "script/game.h"
#include "state/wait_flags.h"
#include "tests/scene_fixture.h"
#include "tests/support/script_fixture.h"
#include "tests/transition_kinds.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

constexpr Colour kOldColour{10, 20, 30};
constexpr Colour kNewColour{200, 150, 100};
constexpr uint32_t kStart = 100000;

class TransitionTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        savedEffectSkip_ = g_settings.values[kEffectSkip];
        g_settings.values[kEffectSkip] = 0;
        g_waitFlags.Reset();
        g_messageRecord.Reset();
        ASSERT_TRUE(MakeMaskPlane(800, 600, g_systemPlanes.ruleRamp));
        Fill(9, kOldColour);
        Fill(10, kNewColour);
        Fill(slot::kScreenImage, Colour{1, 2, 3});
    }
    void TearDown() override {
        g_settings.values[kEffectSkip] = savedEffectSkip_;
        g_waitFlags.Reset();
        g_messageRecord.Reset();
        g_systemPlanes = SystemPlanes{};
        SceneTest::TearDown();
    }

    void Start(int32_t kind, uint32_t duration, uint32_t hold = 0) {
        clock_.Set(kStart);
        g_transitionState.holdLimit = hold;
        StartTransition(kind, duration);
    }
    // Passes 15 ms apart until the transition ends (or `limit` passes); the
    // time of the pass that ended it, from the start.
    uint32_t RunToEnd(int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            RunTransition();
            if (!IsTransitionActive()) return clock_.NowMs() - kStart;
            clock_.Advance(15);
        }
        return UINT32_MAX;
    }

    int32_t savedEffectSkip_ = 0;
};

TEST_F(TransitionTest, ProgressIsAPureFunctionOfElapsedTime) {
    struct Case {
        int32_t range;
        uint32_t elapsed, duration;
        int32_t want;
    };
    const Case cases[] = {
        {0, 500, 1000, 0},              // no range
        {255, 0, 1000, 0},              // no time has passed
        {255, 500, 0, 0},               // no duration
        {255, 500, 1000, 127},          // trunc(0.5 * 255)
        {255, 1000, 1000, 255},
        {16, 999, 1000, 15},
        {767, 1001, 1000, 767},         // trunc(767.767)
        {255, 4000000000u, 1, 256},     // beyond 32 bits: range + 1
        {10800, 3000, 5000, 6480},
    };
    for (const Case& c : cases) {
        g_transitionState.startTime = kStart;
        g_transitionState.duration = c.duration;
        EXPECT_EQ(GetTransitionProgressAt(c.range, kStart + c.elapsed), c.want)
            << "range " << c.range << " elapsed " << c.elapsed << " duration " << c.duration;
    }
    // Differences are unsigned: a clock that wrapped since the start still counts on.
    g_transitionState.startTime = 0xFFFFFF00u;
    g_transitionState.duration = 1000;
    EXPECT_EQ(GetTransitionProgressAt(255, 0x100), 130);  // 512 ms
}

TEST_F(TransitionTest, StepCountsByKind) {
    // Every entry of the table, kinds 0 to 51; a kind above 100 reads kind - 100.
    constexpr int32_t kCounts[kTransitionKindCount] = {
        1,   16,  16,  16,  16,  32,  64,  300, 16,  16,  128, 52,  52,  80,  80,  120, 400, 600,
        600, 800, 800, 18,  32,  255, 255, 255, 511, 767, 600, 600, 800, 800, 90,  90,  32,  32,
        600, 800, 360, 360, 360, 360, 511, 255, 511, 767, 255, 0,   0,   800, 600, 0};
    for (int32_t kind = -3; kind <= 260; ++kind) {
        int32_t want = 0;  // no entry: below 0, 52 to 100, above 151
        if (kind >= 0 && kind < kTransitionKindCount) want = kCounts[kind];
        if (kind > 100 && kind - 100 < kTransitionKindCount) want = kCounts[kind - 100];
        EXPECT_EQ(GetTransitionStepCount(kind), want) << "kind " << kind;
    }
}

TEST_F(TransitionTest, EveryKindDrawsItsLastStepAndEndsAtTheNext) {
    // Each kind through the runner's own switch, its step taken from time
    // over the range its table gives: the pass that computes the last step
    // still draws, the one after it ends on the new page.
    const auto startAt = [this](int32_t kind, uint32_t duration) {
        g_transitionState.Reset();
        TransitionState& t = g_transitionState;
        t.active = 1;
        t.kind = kind;
        t.step = 1;  // not a first pass
        t.startTime = kStart;
        t.duration = duration;
        Fill(slot::kScreenImage, Colour{1, 2, 3});
    };
    for (int32_t kind = -3; kind <= 260; ++kind) {
        if (kind == kTransitionKind3D) continue;  // the chip layer draws and ends it
        SCOPED_TRACE("kind " + std::to_string(kind));
        const KindSteps* k = FindKindSteps(kind);
        if (kind == 0) {
            startAt(kind, 1000);
            clock_.Set(kStart);
            RunTransition();
            EXPECT_FALSE(IsTransitionActive()) << "kind 0 ends in its first pass";
            continue;
        }
        if (!k) {
            // Nothing drawn and no end but the hold limit, however long it runs.
            startAt(kind, 1000);
            clock_.Set(kStart + 100000);
            RunTransition();
            EXPECT_TRUE(IsTransitionActive());
            EXPECT_EQ(At(1, 400, 300), (Colour{1, 2, 3}));
            EXPECT_EQ(g_transitionState.shownPage, 9);
            continue;
        }
        // Four milliseconds a step: the pass at 4 s + 1 ms computes step s.
        const uint32_t duration = uint32_t(4 * k->range);
        startAt(kind, duration);
        clock_.Set(kStart + uint32_t(4 * k->lastDrawn + 1));
        RunTransition();
        EXPECT_TRUE(IsTransitionActive()) << "at its last step";
        EXPECT_EQ(g_transitionState.step, k->lastDrawn);
        EXPECT_EQ(g_transitionState.shownPage, 9);
        clock_.Set(kStart + uint32_t(4 * (k->lastDrawn + 1) + 1));
        RunTransition();
        EXPECT_FALSE(IsTransitionActive()) << "one step on";
        EXPECT_EQ(g_transitionState.shownPage, 10);
        EXPECT_EQ(At(1, 400, 300), kNewColour);
    }
}

TEST_F(TransitionTest, EffectSkipMatrix) {
    enum Outcome { kRuns, kHalved, kEnds };
    struct Case {
        int32_t effectSkip, lock, skip, keepWindow, kind;
        Outcome outcome;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 25, kRuns},   {1, 0, 0, 0, 25, kHalved}, {2, 0, 0, 0, 25, kEnds},
        {1, 0, 0, 1, 25, kEnds},   // variable 996 makes the shortening an end
        {1, 1, 0, 0, 25, kRuns},   {2, 1, 0, 0, 25, kRuns},   // the input lock turns the setting off
        {1, 1, 0, 1, 25, kRuns},   {0, 0, 1, 0, 25, kEnds},   // skip mode ends every transition
        {0, 1, 1, 0, 25, kEnds},   {2, 1, 1, 0, 25, kEnds},   {1, 0, 0, 0, 1, kHalved},
        {1, 0, 0, 0, 142, kHalved},
    };
    for (const Case& c : cases) {
        g_settings.values[kEffectSkip] = c.effectSkip;
        g_waitFlags.inputLock = c.lock;
        g_messageRecord.skipMode = c.skip;
        g_scriptVariables.values[kVarKeepWindow] = int16_t(c.keepWindow);
        g_transitionState.Reset();
        Start(c.kind, 1000);
        RunTransition();
        const std::string what = "E " + std::to_string(c.effectSkip) + " lock " + std::to_string(c.lock) + " skip " +
                                 std::to_string(c.skip) + " v996 " + std::to_string(c.keepWindow) + " kind " +
                                 std::to_string(c.kind);
        EXPECT_EQ(IsTransitionActive(), c.outcome != kEnds) << what;
        if (c.outcome != kEnds) {
            EXPECT_EQ(g_transitionState.duration, c.outcome == kHalved ? 500u : 1000u) << what;
        } else {
            EXPECT_EQ(g_transitionState.shownPage, 10) << what;
        }
    }
}

TEST_F(TransitionTest, EffectSkipHalvesAThousandMillisecondFade) {
    g_settings.values[kEffectSkip] = 1;
    Start(25, 1000);
    // A first pass 15 ms in halves it and already computes a step above 0.
    clock_.Advance(15);
    EXPECT_EQ(RunToEnd(), 510u);
    // A pass at the start computes step 0, so the next one halves it again.
    Start(25, 1000);
    EXPECT_EQ(RunToEnd(), 255u);
    g_settings.values[kEffectSkip] = 0;
    Start(25, 1000);
    EXPECT_EQ(RunToEnd(), 1005u);
}

TEST_F(TransitionTest, AShortTransitionUnderEffectSkipStillEnds) {
    g_settings.values[kEffectSkip] = 1;
    for (int32_t kind : {1, 25, 27, 46}) {
        g_transitionState.Reset();
        Start(kind, 1);
        RunTransition();  // halved to 0 ms: it ends at once rather than never
        EXPECT_FALSE(IsTransitionActive()) << "kind " << kind;
        EXPECT_EQ(g_transitionState.shownPage, 10) << "kind " << kind;
    }
    // A kind that only its hold limit ends keeps waiting for it.
    g_transitionState.Reset();
    Start(115, 1, 100);
    EXPECT_EQ(RunToEnd(), 105u);
}

TEST_F(TransitionTest, HoldLimitEndsAnyKindAfterItsSpan) {
    struct Case {
        int32_t kind;
        uint32_t duration, hold, endsAt;
    };
    const Case cases[] = {
        {25, 1000, 100, 105},  {1, 1000, 100, 105},  {115, 1000, 300, 300},
        {60, 0, 45, 45},       {25, 100, 1000, 105},  // the kind ends first
    };
    for (const Case& c : cases) {
        g_transitionState.Reset();
        Start(c.kind, c.duration, c.hold);
        EXPECT_EQ(RunToEnd(), c.endsAt) << "kind " << c.kind;
        EXPECT_EQ(g_transitionState.shownPage, 10) << "kind " << c.kind << ": the pages swap once";
        EXPECT_EQ(g_transitionState.backPage, 9) << "kind " << c.kind;
    }
}

TEST_F(TransitionTest, TheHoldLimitLeavesTheLastFrameDrawn) {
    Start(25, 1000, 100);
    clock_.Advance(105);
    RunTransition();
    ASSERT_FALSE(IsTransitionActive());
    // Step 26 of the fade stays on the screen this frame; the shown page is the new one.
    EXPECT_EQ(At(1, 400, 300), BlendColour(kOldColour, kNewColour, 26));
    RunTransition();
    EXPECT_EQ(At(1, 400, 300), kNewColour);
}

TEST_F(TransitionTest, KindZeroShowsTheNewPageInTheFirstPass) {
    Start(0, 0);
    RunTransition();
    EXPECT_FALSE(IsTransitionActive());
    EXPECT_EQ(g_transitionState.shownPage, 10);
    EXPECT_EQ(At(1, 0, 0), kNewColour);
    EXPECT_EQ(At(1, 799, 599), kNewColour);
}

TEST_F(TransitionTest, AFadeRunsItsStepsAndEndsOnTheNewPage) {
    Start(25, 1000);
    RunTransition();
    EXPECT_EQ(At(1, 5, 5), kOldColour);  // step 0: blend(old, new, 0)
    clock_.Advance(500);
    RunTransition();
    EXPECT_EQ(g_transitionState.step, 127);
    EXPECT_EQ(At(1, 5, 5), BlendColour(kOldColour, kNewColour, 127));
    clock_.Advance(499);
    RunTransition();
    EXPECT_EQ(At(1, 5, 5), BlendColour(kOldColour, kNewColour, 254));
    clock_.Advance(5);
    RunTransition();
    EXPECT_FALSE(IsTransitionActive());
    EXPECT_EQ(At(1, 5, 5), kNewColour);
}

TEST_F(TransitionTest, PausedTimeIsNotCounted) {
    Start(25, 1000);
    clock_.Advance(400);
    ShiftTransitionStart(300);
    RunTransition();
    EXPECT_EQ(g_transitionState.step, 25);  // 100 ms of 1000 counted
    CancelTransition();
    const uint32_t start = g_transitionState.startTime;
    ShiftTransitionStart(300);
    EXPECT_EQ(g_transitionState.startTime, start);
    EXPECT_EQ(g_transitionState.shownPage, 9);  // cancelled, not finished
}

TEST_F(TransitionTest, SkipKeepsTheFrameItEndedOn) {
    Start(25, 1000);
    clock_.Advance(500);
    SkipTransition();
    // One more pass drew step 127; the screen image went onto the shown page.
    EXPECT_EQ(At(9, 0, 0), BlendColour(kOldColour, kNewColour, 127));
}

// ---- Rule images and the ramp ------------------------------------------------

TEST_F(TransitionTest, TheRampFollowsTheRuleFromTheDarkestPixelsUp) {
    MaskPlane gradient;
    ASSERT_TRUE(MakeMaskPlane(800, 600, gradient));
    for (int i = 0; i < 800 * 600; ++i) gradient.plane[i] = uint8_t(i % 256);
    const uint8_t* ramp = RuleRamp();
    for (int32_t inverted : {0, 1}) {
        ASSERT_EQ(BuildRuleRamp(2, &gradient, 0, inverted), 1);
        for (int i = 0; i < 800 * 600; i += 997) ASSERT_EQ(ramp[i], 0) << i;
        ASSERT_EQ(BuildRuleRamp(2, &gradient, 510, inverted), 1);
        for (int i = 0; i < 800 * 600; i += 997) ASSERT_EQ(ramp[i], 255) << i;
    }
    BuildRuleRamp(2, &gradient, 255, 0);
    EXPECT_EQ(ramp[0], 255);    // rule 0: the darkest goes first
    EXPECT_EQ(ramp[100], 155);
    EXPECT_EQ(ramp[255], 0);
    BuildRuleRamp(2, &gradient, 255, 1);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[100], 100);
    EXPECT_EQ(ramp[255], 255);
    // Without a script rule image nothing is built; a wrong-sized plane is refused.
    EXPECT_EQ(BuildRuleRamp(0, nullptr, 300, 0), 0);
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[255], 255);
    MaskPlane small;
    ASSERT_TRUE(MakeMaskPlane(640, 480, small));
    EXPECT_EQ(BuildRuleRamp(2, &small, 300, 0), 0);
}

class RuleImageTest : public TransitionTest {
protected:
    void AddMask(const std::string& name, std::vector<uint8_t> bytes) { Add("CHIP.ARC", name, std::move(bytes)); }
};

TEST_F(RuleImageTest, OnlyWhole800x600MasksAreLoaded) {
    const auto stripes = [](int32_t x, int32_t) { return uint8_t(x % 256); };
    AddMask("wipe.msk", Mask8({MaskFrame(800, 600, stripes)}));
    AddMask("small.msk", Mask8({MaskFrame(640, 480, stripes)}));
    AddMask("wide.msk", Mask8({MaskFrame(1024, 600, stripes)}));
    AddMask("colour.msk", Picture24({SolidFrame(800, 600, Colour{1, 2, 3})}));
    std::vector<uint8_t> cut = Mask8({MaskFrame(800, 600, [](int32_t x, int32_t y) { return uint8_t(x ^ y); })});
    cut.resize(cut.size() / 2);
    AddMask("cut.msk", cut);
    Flush();

    for (const char* bad : {"small", "wide", "colour", "cut", "missing", "averyveryverylongname"}) {
        EXPECT_FALSE(LoadRuleImage(bad)) << bad;
        EXPECT_EQ(g_transitionState.ruleImage.loaded, 0) << bad;
        EXPECT_FALSE(g_transitionState.rulePlane) << bad;
    }
    ASSERT_TRUE(LoadRuleImage("wipe"));
    EXPECT_EQ(g_transitionState.ruleImage.loaded, 1);
    EXPECT_STREQ(g_transitionState.ruleImage.name, "wipe");
    EXPECT_EQ(g_transitionState.rulePlane.plane[300 * 800 + 300], 300 % 256);
    // A bad load after a good one leaves none: the earlier image is freed first.
    EXPECT_FALSE(LoadRuleImage("small"));
    EXPECT_EQ(g_transitionState.ruleImage.loaded, 0);
}

TEST_F(RuleImageTest, TheRecordsTravelInSavesAndTheImageComesBack) {
    AddMask("wipe.msk", Mask8({MaskFrame(800, 600, [](int32_t x, int32_t) { return uint8_t(x); })}));
    Flush();
    ASSERT_TRUE(LoadRuleImage("wipe"));
    ByteWriter out;
    WriteRecord(out, g_transitionState.ruleImage);
    TransitionLiveLayers live;
    live.overlayActive = 1;
    live.live[2] = 1;
    live.live[5] = 1;
    WriteRecord(out, live);
    ASSERT_EQ(out.size(), SyncedSize<RuleImage>() + SyncedSize<TransitionLiveLayers>());
    EXPECT_EQ(out.buffer()[4], 0);  // the places of run-time references
    EXPECT_EQ(out.buffer()[8], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.buffer().data() + 12)), "wipe");

    FreeRuleImage();
    ByteReader in(out.buffer());
    ASSERT_TRUE(ReadRecord(in, g_transitionState.ruleImage));
    TransitionLiveLayers back;
    ASSERT_TRUE(ReadRecord(in, back));
    EXPECT_EQ(back.overlayActive, 1);
    EXPECT_EQ(back.live[2], 1);
    EXPECT_EQ(back.live[5], 1);
    EXPECT_EQ(back.live[0], 0);
    ASSERT_TRUE(ReloadRuleImage());
    EXPECT_EQ(g_transitionState.rulePlane.plane[17], 17);

    // A name without its terminator is cut; a record naming a lost image fails the reload.
    std::vector<uint8_t> bytes(SyncedSize<RuleImage>(), 'x');
    bytes[0] = 1;
    bytes[1] = bytes[2] = bytes[3] = 0;
    ByteReader unterminated(bytes);
    ASSERT_TRUE(ReadRecord(unterminated, g_transitionState.ruleImage));
    EXPECT_EQ(std::strlen(g_transitionState.ruleImage.name), 15u);
    EXPECT_FALSE(ReloadRuleImage());
    ByteReader shortRecord(bytes.data(), 20);
    EXPECT_FALSE(ReadRecord(shortRecord, g_transitionState.ruleImage));
}

// ---- Animated layers over a running transition -------------------------------

TEST_F(TransitionTest, AnimatedLayersKeepMovingOverTheTransition) {
    // Picture layer 2 (record 3): a 40 x 40 picture with a 10 x 10 cel, and
    // a second cel placed at the end of the range, which lands nowhere.
    AddLayerPicture("anim",
                    {SolidFrame(40, 40, Colour{0, 255, 0}), SolidFrame(10, 10, Colour{255, 0, 0}, 5, 5),
                     SolidFrame(10, 10, Colour{0, 0, 255}, INT32_MAX - 5, 5)},
                    FlatMask(40, 40, 255));
    Add("Chip_a.arc", "anim.anm",
        AnmBytes("name anim\nsequence 0 loop\nstep 1 100\nsequence 1 loop\nstep 2 100\n"));
    Flush();
    ASSERT_TRUE(LoadAnimationIntoLayer(3, "anim", 100, 100).ok());
    StartAnimationSequence(3, 0, kStart);
    StartAnimationSequence(3, 1, kStart);
    g_transitionState.liveLayers.overlayActive = 1;
    g_transitionState.liveLayers.live[2] = 1;
    Start(25, 1000);
    RunTransition();
    EXPECT_EQ(At(1, 120, 120), (Colour{0, 255, 0}));  // the picture through its mask
    EXPECT_EQ(At(1, 107, 107), (Colour{255, 0, 0}));  // the cel at the layer position + its place
    EXPECT_EQ(At(1, 139, 107), (Colour{0, 255, 0}));
    EXPECT_EQ(At(1, 50, 50), kOldColour);
    // A new picture in the layer takes it off the list.
    ClearTransitionLiveLayer(3);
    EXPECT_EQ(g_transitionState.liveLayers.live[2], 0);
    g_transitionState.liveLayers.live[2] = 1;
    // At the end the list is rebuilt from which layers animate.
    clock_.Advance(2000);
    RunTransition();
    EXPECT_EQ(g_transitionState.liveLayers.overlayActive, 0);
    const TransitionLiveLayers& live = g_transitionState.liveLayers;
    EXPECT_EQ(live.live[2], 1);
    EXPECT_EQ(live.live[0] + live.live[1] + live.live[3] + live.live[4] + live.live[5], 0);
    // The last draw went onto the shown page.
    EXPECT_EQ(At(g_transitionState.shownPage, 107, 107), (Colour{255, 0, 0}));
}

// ---- The script's instructions ------------------------------------------------

class TransitionInstructionTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        if (HasFatalFailure()) return;
        OpenSceneDevice();
        clock_.Set(kStart);
        SetClock(&clock_);
    }
    void TearDown() override {
        SetClock(nullptr);
        g_messageRecord.Reset();
        ReleaseRenderDevice();
        ScriptTest::TearDown();
    }
    FakeClock clock_;
};

TEST_F(TransitionInstructionTest, KindDurationAndHoldFromTheOperands) {
    struct Case {
        bool skippable;
        bool skipping;
        int kind, duration, expectedKind;
    };
    const Case cases[] = {
        {false, false, 25, 500, 25}, {false, true, 25, 500, 0},  {true, true, 25, 500, 25},
        {false, false, 25, 0, 0},    {true, true, 25, 0, 0},     {false, false, -3, 500, -3},
    };
    for (const Case& c : cases) {
        ResetInterpreter();
        const std::string base = c.skippable ? "brand" : "T";
        Start("StartTransitionScript " + std::to_string(c.kind) + ", " + std::to_string(c.duration) +
                  ", 700\nStartTransitionScript 0, 0, 0\n",
              base);
        g_messageRecord.skipMode = c.skipping;
        Layer(2).changed = 1;
        EXPECT_EQ(Run(kStart), 1);
        const TransitionState& t = g_transitionState;
        EXPECT_EQ(t.kind, c.expectedKind) << base << " skip " << c.skipping << " kind " << c.kind;
        EXPECT_EQ(t.duration, uint32_t(c.duration));
        EXPECT_EQ(t.holdLimit, 700u);
        EXPECT_EQ(t.active, 1);
        EXPECT_EQ(t.liveLayers.overlayActive, 1);
        EXPECT_EQ(Layer(2).changed, 0);
        EXPECT_EQ(g_scriptState.pc, 7u) << "it yields after itself";
        g_messageRecord.Reset();
    }
}

TEST_F(TransitionInstructionTest, AKindNothingDrawsIsACutUnlessAHoldLimitEndsIt) {
    struct Case {
        int kind, hold;
        bool skippable, skipping;
        int expectedKind;
        uint32_t endsAt;  // ms after the start of the pass that ends it
    };
    const Case cases[] = {
        // Nothing draws these: without a hold limit they are cuts.
        {99, 0, false, false, 0, 0},
        {-5, 0, false, false, 0, 0},
        {48, 0, false, false, 0, 0},
        {143, 0, false, false, 0, 0},
        {200, 0, false, false, 0, 0},
        // With one they keep the old picture until it.
        {99, 300, false, false, 99, 300},
        {-5, 45, false, false, -5, 45},
        // While skipping: a skippable script keeps its kind; it is a cut all
        // the same, or the skip ends it in the first pass.
        {99, 0, true, true, 0, 0},
        {99, 300, true, true, 99, 0},
        // The kinds that are drawn keep theirs.
        {25, 0, false, false, 25, 510},
        {1, 0, false, false, 1, 510},
    };
    const int32_t savedEffectSkip = g_settings.values[kEffectSkip];
    g_settings.values[kEffectSkip] = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " hold " + std::to_string(c.hold) +
                     (c.skipping ? " skipping" : ""));
        ResetInterpreter();
        g_transitionState.Reset();
        clock_.Set(kStart);
        Start("StartTransitionScript " + std::to_string(c.kind) + ", 500, " + std::to_string(c.hold) +
                  "\nSetVariable 1, v1, 0, 1\nYieldFrame\n",
              c.skippable ? "brand" : "T");
        g_messageRecord.skipMode = c.skipping;
        EXPECT_EQ(Run(kStart), 1);
        EXPECT_EQ(g_transitionState.kind, c.expectedKind);
        ASSERT_TRUE(IsTransitionActive());
        // The frame driver's passes, 15 ms apart, until it ends.
        uint32_t endedAt = UINT32_MAX;
        for (int pass = 0; pass < 100; ++pass) {
            RunTransition();
            if (!IsTransitionActive()) {
                endedAt = clock_.NowMs() - kStart;
                break;
            }
            EXPECT_EQ(Run(clock_.NowMs()), 1);
            EXPECT_EQ(V(1), 0) << "held while it runs";
            clock_.Advance(15);
        }
        EXPECT_GE(endedAt, c.endsAt);
        EXPECT_LT(endedAt, c.endsAt + 15);
        EXPECT_EQ(Run(clock_.NowMs()), 1);
        EXPECT_EQ(V(1), 1) << "the script goes on";
        g_messageRecord.Reset();
    }
    g_settings.values[kEffectSkip] = savedEffectSkip;
}

TEST_F(TransitionInstructionTest, RuleImagesLoadAndFree) {
    WriteArc("CHIP.ARC", {{"wipe.msk", Mask8({MaskFrame(800, 600, [](int32_t, int32_t y) { return uint8_t(y); })})},
                          {"tiny.msk", Mask8({FlatMask(8, 8, 1)})}});
    Start("LoadRuleImage \"wipe\"\nFreeRuleImage\nLoadRuleImage \"wipe\"\nWaitTimer 0\n");
    Run(kStart);
    EXPECT_EQ(g_transitionState.ruleImage.loaded, 1);
    EXPECT_STREQ(g_transitionState.ruleImage.name, "wipe");
    ResetInterpreter();
    EXPECT_EQ(g_transitionState.ruleImage.loaded, 0);

    for (const char* name : {"tiny", "absent"}) {
        ResetInterpreter();
        Start(std::string("LoadRuleImage \"") + name + "\"\n");
        EXPECT_EQ(Run(kStart), 0) << name;
        EXPECT_EQ(g_scriptState.pc, 0u) << name;
        EXPECT_NE(LastBoxText().find(std::string(name) + ".msk"), std::string::npos) << LastBoxText();
        EXPECT_EQ(g_transitionState.ruleImage.loaded, 0);
    }
}

}  // namespace
}  // namespace hs::testing
