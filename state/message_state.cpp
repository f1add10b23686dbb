#include "state/message_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "host/bytes.h"

namespace hs {

MessageState g_messageState;

int32_t MessageTextLength(const MessageState& m) { return int32_t(strnlen(m.text, kMessageTextSize - 1)); }

namespace {

// The signed scalar fields before timedStart, in record order.
constexpr int32_t MessageState::* kLeadingWords[] = {
    &MessageState::readFlagScript,
    &MessageState::skipAfterChoice,
    &MessageState::skipMode,
    &MessageState::readSkip,
    &MessageState::skipCancelled,
    &MessageState::messageActive,
    &MessageState::windowHidden,
    &MessageState::waitingForClick,
    &MessageState::hasSpeaker,
    &MessageState::alreadyRead,
    &MessageState::revealAllRequest,
    &MessageState::revealComplete,
    &MessageState::clearRequest,
    &MessageState::clickWaitAtEnd,
    &MessageState::noVisibleText,
    &MessageState::pageFadeRequest,
    &MessageState::pageFadeRunning,
    &MessageState::pageFadeStarted,
    &MessageState::pageFadePending,
    &MessageState::endsWithLineBreak,
    &MessageState::specialFont,
    &MessageState::lineColumn,
    &MessageState::lineIndex,
    &MessageState::sizePercent,
    &MessageState::windowStyle,
    &MessageState::messageMode,
    &MessageState::revealedBytes,
    &MessageState::nameColor,
    &MessageState::textColor,
    &MessageState::timedReveal,
    &MessageState::timedDuration};
static_assert(std::size(kLeadingWords) * 4 == offsetof(MessageState, timedStart));

}  // namespace

void WriteRubyRecord(const RubyRecord& r, ByteWriter& w) {
    w.i32(r.startByte);
    w.i32(r.readingChars);
    w.i32(r.baseBytes);
    w.bytes(r.reading, sizeof r.reading);
}

void ReadRubyRecord(ByteReader& r, RubyRecord& out) {
    // A save's place and sizes are held to the text and the reading they
    // describe, so that the drawing's sums over them stay in range.
    out.startByte = std::clamp(r.i32(), 0, kMessageTextSize);
    out.readingChars = std::clamp(r.i32(), 0, kRubyReadingSize);
    out.baseBytes = std::clamp(r.i32(), 0, kMessageTextSize);
    r.bytes(out.reading, sizeof out.reading);
    out.reading[sizeof out.reading - 1] = 0;
}

void WriteMessageState(const MessageState& m, std::vector<uint8_t>& out) {
    ByteWriter w;
    w.buffer().reserve(kMessageStateSize);
    for (auto field : kLeadingWords) w.i32(m.*field);
    w.u32(m.timedStart);
    w.i32(m.showAllAtOnce);
    for (int32_t v : m.lineAlign) w.i32(v);
    for (int32_t v : m.lineBytes) w.i32(v);
    w.i32(m.rubyCount);
    for (const RubyRecord& r : m.ruby) WriteRubyRecord(r, w);
    w.bytes(m.colorIndex, sizeof m.colorIndex);
    w.i32(m.tweenTriggerPos);
    w.i32(m.linkCodeCount);
    for (int32_t v : m.waitValue) w.i32(v);
    w.bytes(m.appearValue, sizeof m.appearValue);
    for (uint32_t v : m.layoutWord) w.u32(v);
    for (int16_t v : m.linkId) w.i16(v);
    w.bytes(m.speaker, sizeof m.speaker);
    w.bytes(m.text, sizeof m.text);
    out.insert(out.end(), w.buffer().begin(), w.buffer().end());
}

bool ReadMessageState(const uint8_t* data, size_t size, MessageState& out) {
    if (!data || size < kMessageStateSize) return false;
    ByteReader r(data, kMessageStateSize);
    MessageState m;
    for (auto field : kLeadingWords) m.*field = r.i32();
    m.timedStart = r.u32();
    m.showAllAtOnce = r.i32();
    for (int32_t& v : m.lineAlign) v = r.i32();
    for (int32_t& v : m.lineBytes) v = r.i32();
    m.rubyCount = r.i32();
    for (RubyRecord& rr : m.ruby) ReadRubyRecord(r, rr);
    r.bytes(m.colorIndex, sizeof m.colorIndex);
    m.tweenTriggerPos = r.i32();
    m.linkCodeCount = r.i32();
    for (int32_t& v : m.waitValue) v = r.i32();
    r.bytes(m.appearValue, sizeof m.appearValue);
    for (uint32_t& v : m.layoutWord) v = r.u32();
    for (int16_t& v : m.linkId) v = r.i16();
    r.bytes(m.speaker, sizeof m.speaker);
    r.bytes(m.text, sizeof m.text);
    if (!r.ok()) return false;
    // A damaged or foreign save must not send the drawing past its arrays.
    m.speaker[kMessageTextSize - 1] = 0;
    m.text[kMessageTextSize - 1] = 0;
    m.rubyCount = std::clamp(m.rubyCount, 0, kMaxRubyRecords);
    m.sizePercent = std::clamp(m.sizePercent, 0, 511);
    const int32_t length = MessageTextLength(m);
    m.revealedBytes = std::clamp(m.revealedBytes, 0, length);
    // Colour indexes pick one of the palette's entries (any other draws as
    // entry 0); the line being revealed, its column, the lines' lengths and
    // alignments stay what a laid-out message can have.
    const auto colour = [](int32_t c) { return c >= 0 && c < kTextColorCount ? c : 0; };
    m.nameColor = colour(m.nameColor);
    m.textColor = colour(m.textColor);
    for (uint8_t& c : m.colorIndex) c = uint8_t(colour(c));
    m.lineIndex = std::clamp(m.lineIndex, 0, kMaxLayoutLine);
    m.lineColumn = std::clamp(m.lineColumn, 0, length);
    for (int32_t& b : m.lineBytes) b = std::clamp(b, 0, length);
    for (int32_t& a : m.lineAlign)
        if (a != kAlignCentre && a != kAlignRight) a = kAlignLeft;
    out = m;
    return true;
}

void FinishLoadedMessageState(MessageState& m) {
    m.skipAfterChoice = 0;
    m.skipMode = 0;
    m.readSkip = 0;
    m.skipCancelled = 0;
    m.windowHidden = 0;
    m.alreadyRead = 1;
}

void ResetMessageStateForTitle(MessageState& m) {
    m.skipMode = 0;
    m.readSkip = 0;
    m.skipCancelled = 0;
    m.messageActive = 0;
    m.windowHidden = 0;
    m.waitingForClick = 0;
    m.pageFadeRequest = 0;
    m.timedReveal = 0;
    m.sizePercent = 100;
}

}  // namespace hs
