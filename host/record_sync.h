// One description of a saved record for both ways. A record's Sync function
// names its fields once, in the order the file holds them, with the record's
// checks beside them; the same function writes the record out or reads it in.
// Reading also runs the checks (a check that fails refuses the record, with
// its words) and brings fields into range; writing leaves the record as it
// is and writes it as it stands, out of range or not.
//
//     void Sync(RecordSync& io, LayerTween& t) {
//         io.Field(t.easing);
//         io.Field(t.start);
//     }
//
// WriteRecord and ReadRecord find a record's Sync by its type; SyncedSize
// measures the bytes a Sync describes, so that a record's size in a file is
// its fields' and never a number of its own.
#pragma once

#include "host/bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace hs {

class RecordSync {
public:
    explicit RecordSync(ByteWriter& out) : out_(&out) {}
    explicit RecordSync(ByteReader& in) : in_(&in) {}
    // Neither way: the fields are only counted (offset() gives their bytes);
    // the record is read for nothing and checked for nothing, as in writing.
    RecordSync() = default;

    bool reading() const { return in_ != nullptr; }
    // Reading: every byte was there and every check held. Otherwise: true.
    bool ok() const { return !in_ || (in_->ok() && !failed_); }
    // The words of the first check that failed, or null (also when the
    // bytes ran out or the check had none: the caller words that).
    const char* why() const { return why_; }
    // The reader or writer underneath, for a record that looks at its own
    // bytes (null for the other way, and both null while measuring).
    ByteReader* reader() { return in_; }
    ByteWriter* writer() { return out_; }

    // An integer or floating field of its own width, little-endian.
    template <class T>
    void Field(T& v) {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
        if constexpr (std::is_floating_point_v<T>) {
            static_assert(sizeof(T) == 8);
            if (in_) v = in_->f64(); else if (out_) out_->f64(v); else measured_ += 8;
        } else {
            Words(&v, 1);
        }
    }
    // An array of integers, each of its own width.
    template <class T, size_t N>
    void Words(T (&a)[N]) { Words(a, N); }
    template <class T>
    void Words(T* a, size_t n) {
        static_assert(std::is_integral_v<T>);
        if (in_) in_->words(a, n); else if (out_) out_->words(a, n); else measured_ += n * sizeof(T);
    }
    // Bytes as they stand (a byte array, or a text field kept whole).
    void Bytes(void* p, size_t n) {
        if (in_) in_->bytes(p, n); else if (out_) out_->bytes(p, n); else measured_ += n;
    }
    template <class T, size_t N>
    void Bytes(T (&a)[N]) {
        static_assert(sizeof(T) == 1);
        Bytes(a, N);
    }
    // A text field of n bytes: written up to its first NUL and padded with
    // zeros; read, it ends inside its field and holds zeros past its end.
    void Name(char* field, size_t n) {
        if (!in_) return out_ ? out_->fixedName(field, n) : void(measured_ += n);
        in_->bytes(field, n);
        if (!n) return;
        const size_t len = strnlen(field, n - 1);
        std::memset(field + len, 0, n - len);
    }
    template <size_t N>
    void Name(char (&field)[N]) { Name(field, N); }
    // A text field of N bytes kept whole, bytes past its end and all, but
    // for its last byte: that is always its end.
    template <size_t N>
    void Text(char (&field)[N]) {
        static_assert(N > 0);
        if (in_) {
            in_->bytes(field, N);
            field[N - 1] = '\0';
        } else if (out_) {
            out_->bytes(field, N - 1);
            out_->u8(0);
        } else {
            measured_ += N;
        }
    }
    // A field the file holds for others: written, passed over when read.
    template <class T>
    void WriteOnly(T& v) {
        if (in_) in_->skip(sizeof(T)); else Field(v);
    }
    // Bytes the file holds and the record does not: zeros written, skipped
    // when read.
    void Zeros(size_t n) {
        if (in_) in_->skip(n); else if (out_) out_->zeros(n); else measured_ += n;
    }

    // A check of what was read: false refuses the record, with `why` when
    // given, else with the words of the topic. Writing checks nothing.
    bool Check(bool holds, const char* why = nullptr) {
        if (!in_ || holds) return true;
        if (!failed_) why_ = why ? why : topic_;
        failed_ = true;
        return false;
    }
    // What a check without words of its own refuses with, from here on.
    void Topic(const char* why) { topic_ = why; }
    // Where the reader or writer stands; measuring, the bytes counted.
    size_t offset() const { return in_ ? in_->pos() : out_ ? out_->size() : measured_; }
    // Read values held to [lo, hi]; written values stay as they are.
    template <class T>
    void Clamp(T& v, T lo, T hi) {
        if (in_) v = std::clamp(v, lo, hi);
    }

private:
    ByteWriter* out_ = nullptr;
    ByteReader* in_ = nullptr;
    size_t measured_ = 0;
    const char* why_ = nullptr;
    const char* topic_ = nullptr;
    bool failed_ = false;
};

// The bytes the record's Sync describes, measured once over a fresh record.
// Every field has its width whatever it holds, so this is the size of any
// record of the type in a file.
template <class T>
size_t SyncedSize() {
    static const size_t size = [] {
        RecordSync io;
        auto fresh = std::make_unique<T>();
        Sync(io, *fresh);
        return io.offset();
    }();
    return size;
}

// A record written or measured through `io`, which must not be reading:
// writing and measuring read the record only.
template <class T>
void SyncOut(RecordSync& io, const T& record) {
    if (io.reading()) return;
    Sync(io, const_cast<T&>(record));
}

// The record's fields appended to `out`.
template <class T>
void WriteRecord(ByteWriter& out, const T& record) {
    RecordSync io(out);
    SyncOut(io, record);
}

// Reads the record from `in` whole or not at all: false, and the record as it
// was, when the bytes ran out or a check failed. Fields the file does not
// hold come out as a fresh record has them.
template <class T>
bool ReadRecord(ByteReader& in, T& record) {
    RecordSync io(in);
    // A large record (the backlog is a megabyte) is read on the heap.
    if constexpr (sizeof(T) > 16384) {
        auto fresh = std::make_unique<T>();
        Sync(io, *fresh);
        if (!io.ok()) return false;
        record = std::move(*fresh);
    } else {
        T fresh{};
        Sync(io, fresh);
        if (!io.ok()) return false;
        record = std::move(fresh);
    }
    return true;
}

// The record's fields appended to `out`.
template <class T>
void WriteRecord(std::vector<uint8_t>& out, const T& record) {
    ByteWriter w;
    WriteRecord(w, record);
    out.insert(out.end(), w.buffer().begin(), w.buffer().end());
}

// The record from the first bytes of `size` at `data`, whole or not at all.
template <class T>
bool ReadRecord(const uint8_t* data, size_t size, T& record) {
    ByteReader in(data, data ? size : 0);
    return ReadRecord(in, record);
}

}  // namespace hs
