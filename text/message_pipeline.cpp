/*
 * Rewrites a message's text in two passes here and two passes elsewhere, keeping every per-byte
 * array in step with it. Ruby groups are taken out while the control codes are still in the text,
 * so record positions are computed as if the codes were already gone. The code pass strips the
 * codes and fills the arrays at the output position, so index o belongs to byte o of the new text.
 * Line breaks then shift text, arrays and ruby positions together, and layout comes last because
 * it needs the final bytes.
 */
#include "text/message_pipeline.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/cp932.h"
#include "platform/settings.h"
#include "state/script_variables.h"
#include "state/hurry.h"
#include "state/keyword_states.h"
#include "state/message_record.h"
#include "state/noted_voices.h"
#include "state/wait_flags.h"
#include "text/control_codes.h"
#include "text/line_layout.h"
#include "state/typewriter.h"
#include "state/novel_page.h"

namespace hs {

namespace {

// Script variable that receives the voice length of "%V" (and, when positive,
// makes the text instruction reveal over that many milliseconds).
constexpr int32_t kVoiceLengthVariable = 993;

std::string_view Rest(const char* text, int32_t length, int32_t i) {
    return std::string_view(text + i, size_t(length - i));
}

// Puts `count` output bytes back into the text field, zero-filling the rest.
void StoreText(MessageState& m, const char* out, int32_t count) {
    // At most kMessageTextSize - 1 bytes are kept, so the field ends in at least one zero byte.
    count = std::min(count, kMessageTextSize - 1);
    std::memcpy(m.text, out, size_t(count));
    std::memset(m.text + count, 0, size_t(kMessageTextSize - count));
}

}  // namespace

void ExtractRubyText(MessageState& m, bool keepRecords) {
    if (!keepRecords) {
        m.rubyCount = 0;
        std::fill(std::begin(m.ruby), std::end(m.ruby), RubyRecord());
    }
    m.rubyCount = std::clamp(m.rubyCount, 0, kMaxRubyRecords);
    const int32_t firstNew = m.rubyCount;
    const char* t = m.text;
    const int32_t len = MessageTextLength(m);
    char out[kMessageTextSize] = {};
    int32_t o = 0;
    int32_t codeBytes = 0;  // bytes of control codes met so far (they go later)
    auto abandon = [&] {
        // The text stays as written, so readings recorded for it would stand
        // over the wrong characters.
        for (int32_t r = firstNew; r < m.rubyCount; ++r) m.ruby[r] = RubyRecord();
        m.rubyCount = firstNew;
    };
    int32_t i = 0;
    while (i < len) {
        // A CP932 trail byte can be 0x5C or 0x7B, the values of a backslash and '{', so a pair is
        // copied whole before single bytes are tested.
        if (IsPairAt(t, len, i)) {
            out[o++] = t[i++];
            out[o++] = t[i++];
            continue;
        }
        if (t[i] == '{') {
            // The code pass later removes the bytes counted in codeBytes, so the base is recorded
            // where it will stand then: after 4 text bytes and a 3-byte code, o is 7 and start is
            // 4.
            const int32_t start = o - codeBytes;
            int32_t j = i + 1;
            int32_t baseBytes = 0;
            while (j < len && t[j] != ':') {
                const int32_t n = CharBytesAt(t, len, j);
                for (int32_t k = 0; k < n; ++k) out[o++] = t[j + k];
                baseBytes += n;
                j += n;
            }
            // m.text has not been written yet, so returning here leaves it as it was.
            if (j >= len) return abandon();
            const int32_t readingStart = ++j;
            int32_t chars = 0;
            // Moves by whole characters, because 0x7D, the value of '}', can also be a trail byte.
            // Three double-byte characters give chars 3 and readingBytes 6.
            while (j < len && t[j] != '}') {
                j += CharBytesAt(t, len, j);
                ++chars;
            }
            if (j >= len) return abandon();
            const int32_t readingBytes = j - readingStart;
            if (readingBytes > kMaxRubyReadingBytes) return abandon();
            // With the table full, the base text is still kept and just its reading is lost.
            if (m.rubyCount < kMaxRubyRecords) {
                RubyRecord& r = m.ruby[m.rubyCount++];
                r = RubyRecord();
                r.startByte = start;
                r.readingChars = chars;
                r.baseBytes = baseBytes;
                std::memcpy(r.reading, t + readingStart, size_t(readingBytes));
            }
            i = j + 1;
            continue;
        }
        const ControlCodeMatch code = MatchControlCode(Rest(t, len, i));
        if (code.code > kCodeLineBreak) {
            for (int32_t k = 0; k < code.length; ++k) out[o++] = t[i + k];
            // "%N" becomes a line break, which is kept text.
            if (code.code != kCodeNewLine) codeBytes += code.length;
            i += code.length;
            continue;
        }
        out[o++] = t[i++];
    }
    StoreText(m, out, o);
}

// Walks the text once with a running colour, link, wait, appear value and size; a code changes
// them and the bytes kept after it are stamped with the result. Alignment differs: the last code
// met sets it for the whole message.
void ParseTextAttributes(MessageState& m, int32_t startColor, int32_t keptBytes) {
    ResetTypewriterPause();
    g_scriptVariables.values[kVoiceLengthVariable] = 0;
    const char* t = m.text;
    const int32_t len = MessageTextLength(m);
    char out[kMessageTextSize] = {};
    int32_t o = 0;
    int32_t colour = startColor;
    int32_t link = -1;
    int32_t wait = 0;
    int32_t appear = 0;
    int32_t align = m.lineAlign[0];
    int32_t forcedWaitAt = -1;  // where "%T" put the next kept byte's wait
    m.sizePercent = std::clamp(m.sizePercent, 0, kMaxSizePercent);

    auto keepByte = [&](char byte, bool lineBreak) {
        // Text from before an append lost its codes in the earlier run, so stamping it again would
        // give it startColor and no link.
        if (o >= keptBytes) {
            m.colorIndex[o] = uint8_t(colour);
            m.linkId[o] = int16_t(link);
        }
        if (o != forcedWaitAt) m.waitValue[o] = wait;
        m.appearValue[o] = lineBreak ? 0 : uint8_t(appear);
        m.layoutWord[o] = lineBreak ? 0 : uint32_t(m.sizePercent);
        out[o++] = byte;
    };
    auto keepText = [&](int32_t bytes, int32_t at) {
        for (int32_t k = 0; k < bytes; ++k) keepByte(t[at + k], false);
        m.endsWithLineBreak = 0;
        m.noVisibleText = 0;
    };

    int32_t i = 0;
    while (i < len) {
        if (IsPairAt(t, len, i)) {
            keepText(2, i);
            i += 2;
            continue;
        }
        const ControlCodeMatch c = MatchControlCode(Rest(t, len, i));
        if (c.code < 0) {
            keepText(1, i);
            ++i;
            continue;
        }
        i += c.length;
        const int32_t number = ParseCodeNumber(c.argument);
        switch (c.code) {
        case kCodeLineBreak:
        case kCodeNewLine:
            keepByte('\\', true);
            keepByte('n', true);
            m.endsWithLineBreak = 1;
            break;
        case kCodeAlignCentre: align = kAlignCentre; break;
        case kCodeAlignRight: align = kAlignRight; break;
        case kCodeAlignLeft:
        case kCodeAlignLeftF: align = kAlignLeft; break;
        case kCodeColor: {
            const int32_t index = FindTextColorCode(c.argument);
            if (index >= 0) colour = index;
            break;
        }
        case kCodeLinkStart:
            ++m.linkCodeCount;
            link = number;
            if (number >= 0) MarkKeywordMet(number);
            break;
        case kCodeLinkEnd: link = -1; break;
        case kCodeAppearStart:
        // Stored one higher because 0 means no effect: a number of 0, or a negative one, gives 1,
        // and 3 gives 4.
        case kCodeAppearLower: appear = (number >= 0 ? number : 0) + 1; break;
        case kCodeAppearEnd: appear = 0; break;
        case kCodeWaitStart: wait = std::max(number, 0); break;
        case kCodeWaitEnd: wait = 0; break;
        case kCodeClickWait: m.clickWaitAtEnd = 1; break;
        case kCodePageFadeO:
        case kCodePageFadeE: {
            const bool effectsSkipped = g_settings.values[kEffectSkip] != 0 && !g_waitFlags.inputLock;
            if (!IsSkipping(m) && !effectsSkipped) {
                m.pageFadeRequest = 1;
                m.pageFadePending = 1;
            }
            break;
        }
        case kCodeVoiceLength: {
            // Twice the hundredths of the decoded length; held at the
            // variable's largest value rather than wrapping negative.
            const int64_t bytes = CurrentMessageVoicePcmBytes();
            // The division comes first and drops the remainder: 44150 bytes give 2 * 441 = 882.
            // The cap takes effect from 1638400 bytes, where the result would be 32768.
            const int64_t v = bytes > 0 ? 2 * (bytes / 100) : 0;
            g_scriptVariables.values[kVoiceLengthVariable] = int16_t(std::min<int64_t>(v, INT16_MAX));
            break;
        }
        case kCodeTweenTrigger: m.tweenTriggerPos = o; break;
        case kCodeNextWait:
            // Written at once to the position the next kept byte will take; forcedWaitAt stops
            // keepByte from overwriting it, and later bytes return to the running wait.
            m.waitValue[o] = std::max(number, 0);
            forcedWaitAt = o;
            break;
        case kCodeSizeStart: {
            // The number is a cell height against 24 at 100 percent: 36 gives 150, and 25 gives
            // 104 with the fraction dropped.
            const int32_t n = (number <= 0 || number == 99) ? 24 : number;
            m.sizePercent = n * 100 / 24;
            break;
        }
        case kCodeSizeEnd: m.sizePercent = 100; break;
        case kCodeShowAll: m.showAllAtOnce = 1; break;
        case kCodeSizePercent:
            // The layout word keeps nine bits of size.
            m.sizePercent = number >= 0 ? std::min(number, kMaxSizePercent) : 100;
            break;
        default: break;  // removed without effect
        }
    }
    // In novel mode a break that ends visible text is cut, both bytes of it, while
    // endsWithLineBreak stays 1 to record that it was there.
    if (IsNovelMode() && m.endsWithLineBreak && !m.noVisibleText && o >= 2) o -= 2;
    StoreText(m, out, o);
    for (int32_t& a : m.lineAlign) a = align;
}

void RunTextPipeline(MessageState& m, int32_t keptBytes) {
    ExtractRubyText(m, keptBytes > 0);
    ParseTextAttributes(m, m.textColor, keptBytes);
    // On 0 the text stands unbroken by this pass, and layout still runs over it.
    BreakMessageLines(m);
    LayoutMixedSizeText(m);
}

void ProcessShownMessage(int32_t keptBytes) { RunTextPipeline(g_messageRecord, keptBytes); }

}  // namespace hs
