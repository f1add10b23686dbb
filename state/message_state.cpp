#include "state/message_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "host/record_sync.h"
#include "state/message_record.h"

namespace hs {

MessageState g_messageRecord;
const MessageState& g_messageState = g_messageRecord;

void ResetMessageState() { g_messageRecord.Reset(); }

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

void Sync(RecordSync& io, RubyRecord& r) {
    io.Field(r.startByte);
    io.Field(r.readingChars);
    io.Field(r.baseBytes);
    io.Bytes(r.reading);
    if (!io.reading()) return;
    // A save's place and sizes are held to the text and the reading they
    // describe, so that the drawing's sums over them stay in range.
    r.startByte = std::clamp(r.startByte, 0, kMessageTextSize);
    r.readingChars = std::clamp(r.readingChars, 0, kRubyReadingSize);
    r.baseBytes = std::clamp(r.baseBytes, 0, kMessageTextSize);
    r.reading[sizeof r.reading - 1] = 0;
}

void Sync(RecordSync& io, MessageState& m) {
    if (ByteWriter* w = io.writer()) w->buffer().reserve(w->size() + SyncedSize<MessageState>());
    for (auto field : kLeadingWords) io.Field(m.*field);
    io.Field(m.timedStart);
    io.Field(m.showAllAtOnce);
    io.Words(m.lineAlign);
    io.Words(m.lineBytes);
    io.Field(m.rubyCount);
    for (RubyRecord& r : m.ruby) Sync(io, r);
    io.Bytes(m.colorIndex);
    io.Field(m.tweenTriggerPos);
    io.Field(m.linkCodeCount);
    io.Words(m.waitValue);
    io.Bytes(m.appearValue);
    io.Words(m.layoutWord);
    io.Words(m.linkId);
    io.Bytes(m.speaker);
    io.Bytes(m.text);
    if (!io.reading()) return;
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
}

}  // namespace hs
