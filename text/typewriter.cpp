/*
 * Works out each frame how many bytes of a message are visible and, once all are, when the message
 * may go on. StepReveal either shows the whole text, follows a clock, or counts frame steps per
 * character; the gradual ways go through AdvanceTypewriter, which halts at pauses stored per byte.
 * Reaching the end sets revealComplete, and from then on StepMessageCompletion runs the end pause,
 * the auto-mode clock or the automatic advance. Both stages time their pauses with the one counter
 * in g_typewriter, so it is reset after each character and on completion.
 */
#include "text/typewriter.h"

#include <algorithm>

#include "host/clock.h"
#include "platform/settings.h"
#include "state/hurry.h"
#include "state/frame_tick.h"
#include "state/message_record.h"
#include "state/message_transitions.h"
#include "state/sound_channels.h"
#include "state/wait_flags.h"
#include "text/control_codes.h"
#include "text/text_fade.h"

namespace hs {

namespace {

// Characters the novel page reveals per frame while its page fade waits.
constexpr int32_t kNovelFadeCharsPerFrame = 58;
constexpr int32_t kSlowTypingFrames = 6;

// Bytes of the character at text[i]: a legal pair or a backslash escape is two.
int32_t RevealCharBytes(const char* text, int32_t length, int32_t i) {
    if (IsPairAt(text, length, i)) return 2;
    if (text[i] == '\\' && i + 1 < length) return 2;
    return 1;
}

int32_t CountChars(const char* text, int32_t length) {
    int32_t n = 0;
    for (int32_t i = 0; i < length; i += RevealCharBytes(text, length, i)) ++n;
    return n;
}

// kWaitSlowTyping shares the wait table but changes only the pace; any other value except
// kWaitNone is used as a pause length.
bool HasPause(int32_t wait) { return wait != kWaitNone && wait != kWaitSlowTyping; }

void MarkComplete(MessageState& m) {
    m.revealComplete = 1;
    g_typewriter.completedThisFrame = 1;
    // The end pause uses the same counter, so nothing of an earlier pause may remain in it.
    ResetTypewriterPause();
    ResetClickIconAnimation();
}

}  // namespace

// For the four bytes a, backslash, n, b and n = 2 the result is 3: one for the letter, two for the
// escape. Zero or negative n gives 0.
int32_t CountBytesForChars(std::string_view text, int32_t n) {
    const int32_t length = int32_t(text.size());
    int32_t i = 0;
    for (int32_t c = 0; c < n && i < length; ++c) i += RevealCharBytes(text.data(), length, i);
    return std::min(i, length);
}

int32_t AdvanceTypewriter(MessageState& m, int32_t from, int32_t n, uint32_t elapsedMs) {
    const int32_t length = MessageTextLength(m);
    ProgressCounter& pause = g_typewriter.pause;
    int32_t pos = std::clamp(from, 0, length);
    for (int32_t chars = 0; chars < n && pos < length; ++chars) {
        const int32_t w = m.waitValue[pos];
        if (HasPause(w)) {
            // A wait of 500 takes several calls: the first starts the counter, later ones add
            // elapsedMs, and each breaks before the character. Only a call that finds the counter
            // stopped at its nonzero duration lets the character through.
            if (pause.running) {
                AdvanceProgressCounter(pause, elapsedMs);
                break;
            }
            if (pause.position < pause.duration || pause.duration == 0) {
                StartProgressCounter(pause, 0, uint32_t(w), 0);
                break;
            }
            m.waitValue[pos] = kWaitNone;  // its pause has run
        }
        pos += RevealCharBytes(m.text, length, pos);
        // Without this, a finished counter would make the next pause look as if it had already
        // run.
        ResetTypewriterPause();
    }
    return pos - std::clamp(from, 0, length);
}

int32_t RevealByElapsedTime(MessageState& m, uint32_t now, uint32_t elapsedMs) {
    const int32_t length = MessageTextLength(m);
    const uint32_t duration = uint32_t(std::max(m.timedDuration, 0));
    if (duration == 0) return length;
    const int32_t total = CountChars(m.text, length);
    const uint32_t running = std::min(duration, now - m.timedStart);
    // With a duration of 1000, 500 elapsed and 20 characters, 10 + 1 = 11 are due; the min holds
    // the extra one back at the end. If 8 are shown, 3 are asked for. Since the target comes from
    // the clock, text held up by a pause catches up afterwards.
    const int32_t visible = std::min(total, int32_t(double(running) / double(duration) * double(total)) + 1);
    const int32_t shown = CountChars(m.text, std::clamp(m.revealedBytes, 0, length));
    const int32_t from = std::clamp(m.revealedBytes, 0, length);
    return from + AdvanceTypewriter(m, from, visible - shown, elapsedMs);
}

int32_t FramesPerCharacter(int32_t speed) {
    switch (speed) {
    case 0: return 7;
    case 1: return 5;
    case 2: return 3;
    case 3: return 1;
    default: return 0;
    }
}

namespace {

int32_t StepReveal(MessageState& m, int32_t steps, uint32_t elapsedMs, bool novelPage) {
    const int32_t length = MessageTextLength(m);
    const int32_t old = std::clamp(m.revealedBytes, 0, length);
    m.revealedBytes = old;
    // Cleared before the early return, so the flag lasts only for the frame in which the text
    // completes.
    g_typewriter.completedThisFrame = 0;
    if (m.revealComplete) return old;
    steps = std::clamp(steps, 0, 8);
    int32_t& frames = novelPage ? g_typewriter.novelFrames : g_typewriter.windowFrames;
    frames += steps;
    if (m.revealAllRequest || IsSkipping(m) || m.showAllAtOnce) {
        m.revealAllRequest = 0;
        m.revealedBytes = length;
    } else if (m.timedReveal) {
        m.revealedBytes = RevealByElapsedTime(m, NowMs(), elapsedMs);
    } else {
        const int32_t speed = std::clamp(GetEffectiveMsgSpeed(g_waitFlags.inputLock), 0, 4);
        const int32_t nextWait = old < length ? m.waitValue[old] : 0;
        int32_t perChar = FramesPerCharacter(speed);
        // Slow typing replaces the count of speeds 0 to 3, so speed 3 goes from 1 to 6 steps;
        // speed 4 still shows everything.
        if (speed < 4 && ((m.messageMode == 1 && !novelPage) || nextWait == kWaitSlowTyping))
            perChar = kSlowTypingFrames;
        if (novelPage && m.pageFadeRequest) {
            m.revealedBytes = old + AdvanceTypewriter(m, old, kNovelFadeCharsPerFrame, elapsedMs);
        } else if (perChar == 0) {
            m.revealedBytes = length;
        } else if (frames < perChar && steps < perChar && old > 0 && !HasPause(nextWait)) {
            // Not yet time for the next character.
        } else {
            // At 3 steps per character, single steps reveal one character every third frame, while
            // a late frame of 4 steps reveals 3.
            int32_t count = std::min(steps, perChar);
            if (old == 0) count = std::max(count, 1);  // the first character shows at once
            frames = 0;
            m.revealedBytes = old + AdvanceTypewriter(m, old, count, elapsedMs);
        }
    }
    if (m.tweenTriggerPos >= 0 && m.revealedBytes >= m.tweenTriggerPos) {
        g_typewriter.tweenTriggerReached = 1;
        // -1 disarms the trigger, so it fires once even when the text jumps past it.
        m.tweenTriggerPos = -1;
    }
    if (m.revealedBytes >= length) MarkComplete(m);
    return old;
}

void ResetReveal(MessageState& m) {
    m.revealedBytes = 0;
    m.lineIndex = 0;
    m.lineColumn = 0;
    m.revealComplete = 0;
}

}  // namespace

int32_t StepTypewriter(int32_t steps, uint32_t elapsedMs, bool novelPage) {
    return StepReveal(g_messageRecord, steps, elapsedMs, novelPage);
}

void StepMessageCompletion(uint32_t elapsedMs) {
    const MessageState& m = g_messageState;
    if (!m.revealComplete) return;
    const int32_t length = MessageTextLength(m);
    const bool fading = IsTextFadeActive();
    // The entry one past the last byte holds the pause after the whole text.
    const int32_t endWait = m.waitValue[length];
    if (HasPause(endWait)) {
        // A "%T" at the very end: its pause, then the message ends by itself.
        if (fading) return;
        ProgressCounter& pause = g_typewriter.pause;
        if (pause.running) {
            AdvanceProgressCounter(pause, elapsedMs);
        } else if (pause.position < pause.duration || pause.duration == 0) {
            StartProgressCounter(pause, 0, uint32_t(endWait), 0);
        } else if (!IsVoicePlaying() && !m.pageFadeRequest && !m.pageFadeRunning) {
            ResetTypewriterPause();
            EndMessageAfterFinalPause();
        }
        return;
    }
    if (!fading && !g_frameTick.autoMode.autoTimerRunning) {
        g_frameTick.autoMode.autoStart = NowMs();
        g_frameTick.autoMode.autoTimerRunning = 1;
    }
    // Leaves the completed text at least until the next frame before it can go on by itself.
    if (g_typewriter.completedThisFrame) return;
    if ((!m.clickWaitAtEnd || m.noVisibleText) && !IsVoicePlaying() && !fading) LetMessageGoOnByItself();
}

void ResetMessageReveal() {
    ResetReveal(g_messageRecord);
    g_typewriter.windowFrames = 0;
    g_typewriter.novelFrames = 0;
    g_typewriter.clearPlanePending = 1;
    ClearTextFadeRegions();
}

}  // namespace hs
