/*
 * Translates between a line-based script source and the binary script body, in both directions.
 * Assembling turns lines into tokens, collects labels, and runs an Encoder over the instructions
 * twice: once to learn the offsets and once with the labels known, so both runs must produce the
 * same sizes. Disassembling cuts the body into items, names the targets that fall on an item, and
 * prints each as text. That text goes back through the same tokenizer and Encoder, and whatever
 * does not return the identical bytes is printed as .byte lines. Syntax changes therefore concern
 * both directions.
 */
#include "tools/writers/script_asm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "host/ascii.h"
#include "host/bytes.h"
#include "host/cp932.h"
#include "script/opcodes.h"
#include "script/script_file.h"

namespace hs {
namespace {

enum class Tok { kIdent, kNumber, kString, kVar, kPunct };

struct Token {
    Tok type = Tok::kIdent;
    std::string text;    // identifier or punctuation
    int64_t number = 0;  // number, or the index of a vN
    std::string bytes;   // string: its CP932 bytes
};

// The cast matters for the bytes of UTF-8 text: a negative char is outside what std::isalpha
// accepts. The dot lets directives such as .byte be read as identifiers.
bool IsIdentStart(char c) { return std::isalpha(uint8_t(c)) || c == '_' || c == '.'; }
bool IsIdentChar(char c) { return std::isalnum(uint8_t(c)) || c == '_' || c == '.'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

size_t CountChar(std::string_view s, char c) {
    size_t n = 0;
    for (char x : s) n += x == c;
    return n;
}

// Converts a run of UTF-8 text to CP932, refusing characters CP932 lacks.
bool AppendCp932(std::string_view utf8, std::string& out, std::string* error) {
    if (utf8.empty()) return true;
    std::string converted = Utf8ToCp932(utf8);
    // The converter is taken to leave a '?' for what it cannot convert, so a differing count shows
    // a loss, while question marks of the text itself match on both sides. Counting bytes works
    // because the second byte of a CP932 character is never 0x3F.
    if (CountChar(converted, '?') != CountChar(utf8, '?')) {
        *error = "text cannot be written in CP932: \"" + std::string(utf8) + "\"";
        return false;
    }
    out += converted;
    return true;
}

// Reads a decimal or 0x number with an optional sign at `i`, and moves `i` only on success. The
// digits must not run into a name, so "12ab" is refused; "-0x10" gives -16.
bool ParseNumber(std::string_view s, size_t& i, int64_t& out) {
    bool negative = false;
    size_t p = i;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) negative = s[p++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
        p += 2;
        while (p < s.size() && HexValue(s[p]) >= 0) {
            value = value * 16 + HexValue(s[p++]);
            // Stopping past 2^40 keeps the next multiplication far from overflow and still lets
            // through every 32-bit value, signed or unsigned.
            if (value > (int64_t(1) << 40)) return false;
            ++digits;
        }
    } else {
        while (p < s.size() && std::isdigit(uint8_t(s[p]))) {
            value = value * 10 + (s[p++] - '0');
            if (value > (int64_t(1) << 40)) return false;
            ++digits;
        }
    }
    if (digits == 0 || (p < s.size() && IsIdentChar(s[p]))) return false;
    out = negative ? -value : value;
    i = p;
    return true;
}

// Splits one line into tokens, up to a ';' that stands outside a string. An empty or comment-only
// line succeeds with no tokens. `error` is written without a check, so it must not be null.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string* error) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
        if (c == ';') break;
        Token t;
        if (c == '"') {
            t.type = Tok::kString;
            std::string run;  // UTF-8 text not yet converted
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i];
                if (d == '"') { closed = true; ++i; break; }
                if (d == '\\' && i + 1 < line.size()) {
                    char e = line[i + 1];
                    if (e == '"' || e == '\\') { run += e; i += 2; continue; }
                    if (e == 'x' && i + 3 < line.size() && HexValue(line[i + 2]) >= 0 && HexValue(line[i + 3]) >= 0) {
                        // The text before the escape is converted first so that the bytes stay in
                        // order; the escaped byte itself skips the conversion.
                        if (!AppendCp932(run, t.bytes, error)) return false;
                        run.clear();
                        t.bytes += char(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]));
                        i += 4;
                        continue;
                    }
                }
                run += d;
                ++i;
            }
            if (!closed) { *error = "string without its closing quote"; return false; }
            if (!AppendCp932(run, t.bytes, error)) return false;
            // Strings are written with a closing zero, so an inner one, possible through \x00,
            // would cut them short.
            if (t.bytes.find('\0') != std::string::npos) { *error = "a string cannot hold a zero byte"; return false; }
        } else if (std::isdigit(uint8_t(c)) || ((c == '-' || c == '+') && i + 1 < line.size() && std::isdigit(uint8_t(line[i + 1])))) {
            t.type = Tok::kNumber;
            if (!ParseNumber(line, i, t.number)) { *error = "bad number"; return false; }
        } else if (IsIdentStart(c)) {
            size_t start = i;
            while (i < line.size() && IsIdentChar(line[i])) ++i;
            t.text = std::string(line.substr(start, i - start));
            t.type = Tok::kIdent;
            // A v or V followed by one to six digits is a variable: "v12" has index 12, while "v"
            // and "value" stay identifiers. The length limit also keeps std::stoll in range;
            // indexes above 32767 are refused later, in Variable.
            if (t.text.size() >= 2 && (t.text[0] == 'v' || t.text[0] == 'V')) {
                bool digits = true;
                for (size_t k = 1; k < t.text.size(); ++k) digits = digits && std::isdigit(uint8_t(t.text[k]));
                if (digits && t.text.size() <= 7) {
                    t.type = Tok::kVar;
                    t.number = std::stoll(t.text.substr(1));
                }
            }
        } else {
            // The two-character operators come first; otherwise ">=" would match as ">" and the
            // '=' would then be an unexpected character.
            static const char* const kPunct[] = {">=", "<=", "==", "!=", ">", "<", ",", "{", "}", ":"};
            bool found = false;
            for (const char* p : kPunct) {
                std::string_view ps(p);
                if (line.substr(i, ps.size()) == ps) {
                    t.type = Tok::kPunct;
                    t.text = std::string(ps);
                    i += ps.size();
                    found = true;
                    break;
                }
            }
            if (!found) { *error = std::string("unexpected character '") + c + "'"; return false; }
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

using LabelMap = std::map<std::string, uint32_t>;

// Turns the tokens of one instruction or directive into bytes.
class Encoder {
public:
    // `base` is the body offset of the writer's first byte.
    Encoder(const std::vector<Token>& tokens, size_t start, const LabelMap& labels, bool resolve, ByteWriter& w,
            size_t base = 0)
        : t_(tokens), i_(start), labels_(labels), resolve_(resolve), w_(w), base_(base) {}

    std::string error;
    uint32_t messages = 0;  // message instructions, for the default trailer
    uint32_t choices = 0;   // choice entries, for the default trailer

    // Encodes one instruction and returns false with `error` set on the first problem. Bytes
    // already written stay in the writer, so a caller has to give up on it after a failure.
    // Conditions, choice menus and .byte have their own syntax; the other instructions follow the
    // operand list in the opcode table.
    bool Run() {
        const Token& head = t_[i_++];
        if (head.type != Tok::kIdent) return Fail("expected an instruction");
        if (AsciiEqualNoCase(head.text, ".byte")) return Bytes();
        if (AsciiEqualNoCase(head.text, ".trailer")) return Fail(".trailer must stand on its own line");
        const OpcodeInfo* info = FindOpcodeByName(head.text);
        if (!info) return Fail("unknown instruction '" + head.text + "'");
        if (info->opcode == kConditionPrefix) return Condition();
        if (info->opcode == 0x02) return Choices();
        w_.u8(info->opcode);
        if (info->opcode == 0x41 || info->opcode == 0x42) ++messages;
        bool first = true;
        for (int k = 0; k < info->operandCount; ++k) {
            OperandKind kind = info->operands[k];
            // A pad operand is a zero byte that the source does not show, so it takes neither a
            // token nor a comma and leaves `first` as it was.
            if (kind == OperandKind::kPad) { w_.u8(0); continue; }
            if (!first && !Punct(",")) return false;
            first = false;
            if (!Operand(kind, info->opcode)) return false;
        }
        return End();
    }

private:
    bool Fail(std::string message) {
        // The first message is kept because a caller may run on into another failure: Bytes, for
        // one, still calls End after Punct has failed.
        if (error.empty()) error = std::move(message);
        return false;
    }
    bool AtEnd() const { return i_ >= t_.size(); }
    bool End() { return AtEnd() || Fail("unexpected operand after the last one"); }
    bool IsPunct(const char* p) const { return !AtEnd() && t_[i_].type == Tok::kPunct && t_[i_].text == p; }
    bool Punct(const char* p) {
        if (!IsPunct(p)) return Fail(std::string("expected '") + p + "'");
        ++i_;
        return true;
    }
    // Unlike Punct, a mismatch sets no error, so that callers can try one word after another.
    bool Keyword(const char* word) {
        if (AtEnd() || t_[i_].type != Tok::kIdent || !AsciiEqualNoCase(t_[i_].text, word)) return false;
        ++i_;
        return true;
    }

    bool Integer(int64_t lo, int64_t hi, int64_t& out) {
        if (AtEnd() || t_[i_].type != Tok::kNumber) return Fail("expected a number");
        out = t_[i_++].number;
        if (out < lo || out > hi) return Fail("number " + std::to_string(out) + " out of range");
        return true;
    }
    // Also accepts a plain number, which is how FormatOperand prints a variable field with a
    // negative value: -1 and 65535 both end up as 0xFFFF.
    bool Variable(int64_t& out) {
        if (!AtEnd() && t_[i_].type == Tok::kVar) {
            out = t_[i_++].number;
            if (out > 32767) return Fail("variable index out of range");
            return true;
        }
        return Integer(-32768, 65535, out);
    }
    bool String(std::string& out) {
        if (AtEnd() || t_[i_].type != Tok::kString) return Fail("expected a string in quotes");
        out = t_[i_++].bytes;
        return true;
    }
    bool ScriptName(std::string& out) {
        if (!String(out)) return false;
        if (out.empty() || out.size() > kScriptNameMaxLength) return Fail("a script name has 1 to 12 bytes");
        return true;
    }
    // A label or a number.
    bool Target(int64_t& out) {
        if (!AtEnd() && t_[i_].type == Tok::kIdent) {
            const std::string& name = t_[i_++].text;
            auto it = labels_.find(name);
            if (it != labels_.end()) {
                out = it->second;
                return true;
            }
            // In the sizing pass the label is not known yet. Any value does, because the field is
            // 32 bits wide whatever it holds.
            out = 0;
            return !resolve_ || Fail("unknown label '" + name + "'");
        }
        return Integer(INT32_MIN, UINT32_MAX, out);
    }

    // Writes one operand. The integer ranges span the signed and the unsigned reading of each
    // width, so -1 and 255 both store the byte 0xFF. Strings get a closing zero, and for opcodes
    // 0x07 and 0x09 the string must satisfy ScriptName.
    bool Operand(OperandKind kind, uint8_t opcode) {
        int64_t n = 0;
        switch (kind) {
            case OperandKind::kU8: case OperandKind::kI8:
                if (!Integer(-128, 255, n)) return false;
                w_.u8(uint8_t(n));
                return true;
            case OperandKind::kU16: case OperandKind::kI16:
                if (!Integer(-32768, 65535, n)) return false;
                w_.u16(uint16_t(n));
                return true;
            case OperandKind::kU32: case OperandKind::kI32:
                if (!Integer(INT32_MIN, UINT32_MAX, n)) return false;
                w_.u32(uint32_t(n));
                return true;
            case OperandKind::kVar:
                if (!Variable(n)) return false;
                w_.u16(uint16_t(n));
                return true;
            case OperandKind::kTarget:
                if (!Target(n)) return false;
                w_.u32(uint32_t(n));
                return true;
            case OperandKind::kStr: {
                std::string s;
                bool ok = (opcode == 0x07 || opcode == 0x09) ? ScriptName(s) : String(s);
                if (!ok) return false;
                w_.bytes(s.data(), s.size());
                w_.u8(0);
                return true;
            }
            default:
                return Fail("operand kind not allowed here");
        }
    }

    // Parses all operands before writing the prefix. "v3 >= v5" gives comparison code 1 with 0x10
    // added for the variable on the right, so the second byte is 0x11.
    bool Condition() {
        // The code is the position in this table plus one. FormatInstruction has the same order
        // with a filler at index 0, so the two tables must change together.
        static const char* const kOps[] = {">=", "<=", "==", "!=", ">", "<"};
        int64_t left = 0, right = 0, skip = 0;
        if (AtEnd() || t_[i_].type != Tok::kVar) return Fail("a condition starts with a variable vN");
        if (!Variable(left)) return false;
        int code = 0;
        for (int k = 0; k < 6; ++k) {
            if (IsPunct(kOps[k])) { code = k + 1; ++i_; break; }
        }
        if (code == 0) return Fail("expected a comparison (>= <= == != > <)");
        bool rightIsVar = !AtEnd() && t_[i_].type == Tok::kVar;
        if (rightIsVar ? !Variable(right) : !Integer(-32768, 65535, right)) return false;
        // Position of this prefix in the body; `base_` covers the case where the writer holds a
        // single line rather than the script from its start.
        size_t at = base_ + w_.size();
        if (Keyword("else")) {
            int64_t target = 0;
            if (!Target(target)) return false;
            // The stored value is relative to the end of the prefix. Taking kConditionPrefixSize
            // as the 11 bytes written below, a prefix at 0x20 and a label at 0x40 give 0x40 - 0x2B
            // = 0x15.
            skip = target - int64_t(at + kConditionPrefixSize);
            if (resolve_ && (skip < INT32_MIN || skip > INT32_MAX)) return Fail("label out of reach");
        } else if (Keyword("skip")) {
            if (!Integer(INT32_MIN, INT32_MAX, skip)) return false;
        } else {
            return Fail("expected 'else LABEL' or 'skip N'");
        }
        w_.u8(kConditionPrefix);
        w_.u8(uint8_t(code | (rightIsVar ? 0x10 : 0)));
        w_.u16(uint16_t(left));
        w_.u16(uint16_t(right));
        w_.u32(uint32_t(int32_t(skip)));
        w_.u8(0);
        return End();
    }

    // The action type byte decides what follows it: set adds seven bytes, jump a 32-bit offset and
    // a zero, goto a zero-terminated name, and type nothing.
    bool ChoiceEntry() {
        if (!Punct("{")) return false;
        int64_t id = 0, cond = 0;
        std::string text;
        if (!Integer(-32768, 65535, id) || !Punct(",") || !String(text) || !Punct(",")) return false;
        bool condIsVar = !AtEnd() && t_[i_].type == Tok::kVar;
        if (condIsVar ? !Variable(cond) : !Integer(-32768, 65535, cond)) return false;
        if (!Punct(",")) return false;
        w_.u16(uint16_t(id));
        w_.bytes(text.data(), text.size());
        w_.u8(0);
        w_.u8(condIsVar ? 1 : 0);
        w_.u16(uint16_t(cond));
        if (Keyword("set")) {
            int64_t sub = 0, target = 0, flag = 0, value = 0;
            if (!Integer(-128, 255, sub) || !Punct(",") || !Variable(target) || !Punct(",") ||
                !Integer(-128, 255, flag) || !Punct(",") || !Integer(-32768, 65535, value))
                return false;
            w_.u8(kChoiceActionVariable);
            w_.u8(uint8_t(sub));
            w_.u16(uint16_t(target));
            w_.u8(uint8_t(flag));
            w_.u16(uint16_t(value));
            w_.u8(0);
        } else if (Keyword("jump")) {
            int64_t target = 0;
            if (!Target(target)) return false;
            w_.u8(kChoiceActionJump);
            w_.u32(uint32_t(target));
            w_.u8(0);
        } else if (Keyword("goto")) {
            std::string name;
            if (!ScriptName(name)) return false;
            w_.u8(kChoiceActionScript);
            w_.bytes(name.data(), name.size());
            w_.u8(0);
        } else if (Keyword("type")) {
            int64_t type = 0;
            if (!Integer(0, 255, type)) return false;
            // An action given by number is a bare type byte. The three types that carry data are
            // refused here, because the entry would lack that data.
            if (type == kChoiceActionVariable || type == kChoiceActionJump || type == kChoiceActionScript)
                return Fail("action types 3, 6 and 7 are written set, jump and goto");
            w_.u8(uint8_t(type));
        } else {
            return Fail("expected a choice action: set, jump, goto or type");
        }
        ++choices;
        return Punct("}");
    }

    bool Choices() {
        w_.u8(0x02);
        // The count is not known until the entries are parsed, so a zero holds its place and is
        // patched below. An index is kept rather than a pointer because the buffer may move as it
        // grows.
        size_t countAt = w_.size();
        w_.u8(0);
        w_.u8(0);
        int count = 0;
        while (!AtEnd()) {
            if (!ChoiceEntry()) return false;
            ++count;
        }
        // The choice menu has room for four entries.
        if (count < 1 || count > 4) return Fail("a choice menu holds 1 to 4 entries");
        w_.buffer()[countAt] = uint8_t(count);
        return true;
    }

    bool Bytes() {
        // At least one value is required. A wrong token after a value fails in Punct, and End then
        // returns false because tokens remain.
        do {
            int64_t n = 0;
            if (!Integer(-128, 255, n)) return false;
            w_.u8(uint8_t(n));
        } while (!AtEnd() && Punct(","));
        return End();
    }

    // The tokens, the labels and the writer are held by reference; they belong to the caller and
    // must outlive the Encoder.
    const std::vector<Token>& t_;
    size_t i_;
    const LabelMap& labels_;
    bool resolve_;
    ByteWriter& w_;
    size_t base_;
};

struct SourceLine {
    int number = 0;
    std::vector<Token> tokens;
    size_t start = 0;  // first token of the instruction
};

std::string LineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// ---------------------------------------------------------------------------
// Disassembly

std::string Hex(uint32_t v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", width, v);
    return buf;
}

// At least four hex digits: 0x1A becomes L_001A. Larger offsets simply get longer names, so two
// offsets never share one.
std::string LabelName(uint32_t offset) { return "L_" + Hex(offset, 4); }

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        uint8_t c = uint8_t(s[i]);
        if (c == '"') { out += "\\\""; ++i; continue; }
        if (c == '\\') {
            char next = i + 1 < s.size() ? s[i + 1] : '\0';
            // A backslash is doubled only where it would otherwise start an escape or swallow the
            // closing quote: before an x it is doubled, before a b it stays single.
            out += (next == '"' || next == '\\' || next == 'x' || next == '\0') ? "\\\\" : "\\";
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) { out += "\\x" + Hex(c, 2); ++i; continue; }
        if (c < 0x80) { out += char(c); ++i; continue; }
        size_t n = Cp932CharLength(s, i);
        std::string piece(s.substr(i, n));
        std::string utf8 = Cp932ToUtf8(piece);
        // A character is printed as text only if it survives the trip to UTF-8 and back unchanged.
        // Otherwise its bytes are escaped one by one, and Tokenize takes them in without
        // conversion.
        if (utf8.find("\xEF\xBF\xBD") == std::string::npos && Utf8ToCp932(utf8) == piece) {
            out += utf8;
        } else {
            for (char b : piece) out += "\\x" + Hex(uint8_t(b), 2);
        }
        i += n;
    }
    return out + "\"";
}

std::string FormatOperand(const hs::Operand& op, const std::map<uint32_t, std::string>& labels) {
    switch (op.kind) {
        case OperandKind::kU8: case OperandKind::kU16: return std::to_string(uint32_t(op.value));
        case OperandKind::kU32: return std::to_string(uint32_t(op.value));
        case OperandKind::kI8: case OperandKind::kI16: case OperandKind::kI32: return std::to_string(op.value);
        case OperandKind::kVar: return op.value >= 0 ? "v" + std::to_string(op.value) : std::to_string(op.value);
        case OperandKind::kStr: return Quote(op.str);
        case OperandKind::kTarget: {
            auto it = op.value >= 0 ? labels.find(uint32_t(op.value)) : labels.end();
            return it != labels.end() ? it->second : std::to_string(op.value);
        }
        default: return std::string();
    }
}

std::string TargetText(int64_t target, const std::map<uint32_t, std::string>& labels) {
    auto it = target >= 0 && target <= UINT32_MAX ? labels.find(uint32_t(target)) : labels.end();
    return it != labels.end() ? it->second : std::to_string(int32_t(target));
}

std::string FormatInstruction(const DecodedInstruction& ins, const std::map<uint32_t, std::string>& labels) {
    const OpcodeInfo& info = *ins.info;
    std::string text = info.name;
    if (ins.opcode == kConditionPrefix) {
        static const char* const kOps[] = {"?", ">=", "<=", "==", "!=", ">", "<"};
        int flags = ins.value(0);
        int code = flags & 0x0F;
        // An undefined comparison prints as '?', which Tokenize does not accept, so the line ends
        // up as .byte. Flag bits outside 0x1F are dropped here and caught the same way by
        // LineReproduces.
        text += " v" + std::to_string(ins.value(1)) + " " + (code >= 1 && code <= 6 ? kOps[code] : "?") + " ";
        text += (flags & 0x10) ? "v" + std::to_string(ins.value(2)) : std::to_string(ins.value(2));
        int64_t target = int64_t(ins.end()) + ins.value(3);
        auto it = target >= 0 && target <= UINT32_MAX ? labels.find(uint32_t(target)) : labels.end();
        text += it != labels.end() ? " else " + it->second : " skip " + std::to_string(ins.value(3));
        return text;
    }
    if (ins.opcode == 0x02) {
        for (const ChoiceEntryOperands& e : ins.choices) {
            text += " {" + std::to_string(e.id) + ", " + Quote(e.text) + ", ";
            text += e.conditionIsVariable ? "v" + std::to_string(e.condition) : std::to_string(e.condition);
            text += ", ";
            switch (e.actionType) {
                case kChoiceActionVariable:
                    text += "set " + std::to_string(e.subOperation) + ", v" + std::to_string(e.target) + ", " +
                            std::to_string(e.valueIsVariable) + ", " + std::to_string(e.value);
                    break;
                case kChoiceActionJump: text += "jump " + TargetText(e.jumpOffset, labels); break;
                case kChoiceActionScript: text += "goto " + Quote(e.scriptName); break;
                default: text += "type " + std::to_string(e.actionType); break;
            }
            text += "}";
        }
        return text;
    }
    bool first = true;
    for (int k = 0; k < ins.operandCount; ++k) {
        if (ins.operands[k].kind == OperandKind::kPad) continue;
        text += first ? " " : ", ";
        first = false;
        text += FormatOperand(ins.operands[k], labels);
    }
    return text;
}

std::string RawBytes(const uint8_t* p, size_t n) {
    std::string text;
    for (size_t k = 0; k < n; ++k) {
        // Starts a new .byte line every 16 values. The first line gets no indentation because the
        // caller adds it.
        if (k % 16 == 0) text += (k ? "\n    .byte " : ".byte ");
        else text += ", ";
        text += "0x" + Hex(p[k], 2);
    }
    return text;
}

// True when the line assembles, with the labels given, to exactly `expect`.
bool LineReproduces(const std::string& line, const LabelMap& labels, uint32_t offset, const uint8_t* expect,
                    size_t size) {
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(line, tokens, &error) || tokens.empty()) return false;
    ByteWriter w;
    // The writer is new and starts at 0, so the line's place in the body goes in as the base; an
    // else label would otherwise give a wrong skip.
    Encoder e(tokens, 0, labels, true, w, offset);
    if (!e.Run()) return false;
    // The sizes are compared first, so std::equal cannot run past the end of a shorter result.
    return w.size() == size && std::equal(expect, expect + size, w.buffer().begin());
}

}  // namespace

// On failure `out` is left as it was, since it is filled at the very end. `error` may be null, so
// messages from Tokenize go through the local `err` first.
bool AssembleScript(std::string_view source, AssembledScript& out, std::string* error) {
    std::string err;
    std::vector<SourceLine> lines;
    LabelMap labels;
    bool haveTrailer = false;
    uint32_t trailer1 = 0, trailer2 = 0;

    // Split, tokenize, pull out label definitions and the trailer directive.
    int number = 0;
    size_t pos = 0;
    // Names are entered in `labels` as they are met (offsets follow after
    // pass 1), which also finds a second definition in log time.
    std::vector<std::pair<std::string, size_t>> pendingLabels;  // name, index of the next line
    // The bound is <= so that an empty source, or the empty rest after a final newline, still
    // counts as a line; the break at the bottom then ends the loop.
    while (pos <= source.size()) {
        size_t eol = source.find('\n', pos);
        if (eol == std::string_view::npos) eol = source.size();
        std::string_view text = source.substr(pos, eol - pos);
        pos = eol + 1;
        ++number;
        SourceLine line;
        line.number = number;
        if (!Tokenize(text, line.tokens, &err)) { if (error) *error = LineError(number, err); return false; }
        if (line.tokens.size() >= 2 && line.tokens[0].type == Tok::kIdent && line.tokens[1].type == Tok::kPunct &&
            line.tokens[1].text == ":") {
            const std::string& name = line.tokens[0].text;
            // Opcode and directive names are reserved. Names such as v1 do not get this far, since
            // Tokenize makes them variables and not identifiers.
            if (FindOpcodeByName(name) || name[0] == '.') {
                if (error) *error = LineError(number, "'" + name + "' cannot be a label");
                return false;
            }
            if (!labels.emplace(name, 0).second) {
                if (error) *error = LineError(number, "label '" + name + "' defined twice");
                return false;
            }
            // This is the index of the label's own line, which is pushed below. If nothing else
            // stands on it, its offset equals that of the next instruction.
            pendingLabels.emplace_back(name, lines.size());
            // Skips the name and the colon, so an instruction may share the line with its label.
            line.start = 2;
        }
        if (line.start < line.tokens.size() && line.tokens[line.start].type == Tok::kIdent &&
            AsciiEqualNoCase(line.tokens[line.start].text, ".trailer")) {
            const auto& t = line.tokens;
            size_t s = line.start;
            if (t.size() != s + 4 || t[s + 1].type != Tok::kNumber || t[s + 2].type != Tok::kPunct ||
                t[s + 2].text != "," || t[s + 3].type != Tok::kNumber || t[s + 1].number < 0 ||
                t[s + 1].number > UINT32_MAX || t[s + 3].number < 0 || t[s + 3].number > UINT32_MAX) {
                if (error) *error = LineError(number, "expected .trailer WORD1, WORD2");
                return false;
            }
            // A later .trailer replaces the values of an earlier one.
            haveTrailer = true;
            trailer1 = uint32_t(t[s + 1].number);
            trailer2 = uint32_t(t[s + 3].number);
            // Drops the directive's tokens so that both passes see a line without an instruction;
            // a label before it stays valid.
            line.tokens.resize(s);
        }
        lines.push_back(std::move(line));
        if (eol == source.size()) break;
    }

    // Pass 1: sizes, with labels not yet known.
    std::vector<uint32_t> offsets(lines.size() + 1, 0);
    {
        LabelMap none;
        ByteWriter w;
        for (size_t k = 0; k < lines.size(); ++k) {
            offsets[k] = uint32_t(w.size());
            const SourceLine& line = lines[k];
            if (line.start >= line.tokens.size()) continue;
            // With no labels and resolving off, named targets become 0, which leaves the sizes
            // unchanged. Only the offsets are kept from this pass.
            Encoder e(line.tokens, line.start, none, false, w);
            if (!e.Run()) { if (error) *error = LineError(line.number, e.error); return false; }
            if (w.size() > UINT32_MAX / 2) { if (error) *error = "script too large"; return false; }
        }
        offsets[lines.size()] = uint32_t(w.size());
    }
    // Must come after pass 1 and before pass 2: until now every label held 0.
    for (auto& [name, index] : pendingLabels) labels[name] = offsets[index];

    // Pass 2: the bytes.
    ByteWriter w;
    uint32_t messages = 0, choices = 0;
    for (const SourceLine& line : lines) {
        if (line.start >= line.tokens.size()) continue;
        Encoder e(line.tokens, line.start, labels, true, w);
        if (!e.Run()) { if (error) *error = LineError(line.number, e.error); return false; }
        // Added up in this pass only; including pass 1 would double the totals.
        messages += e.messages;
        choices += e.choices;
    }
    out.body = std::move(w.buffer());
    // Without a directive the trailer counts the messages and choice entries.
    out.trailerWord1 = haveTrailer ? trailer1 : messages;
    out.trailerWord2 = haveTrailer ? trailer2 : choices;
    return true;
}

// Works in three steps: cut the body into items, name the targets, print. The names need the full
// set of item starts first, since a jump may point forward.
std::string DisassembleScript(const std::vector<uint8_t>& body, uint32_t trailerWord1, uint32_t trailerWord2) {
    struct Item {
        uint32_t offset = 0;
        uint32_t size = 0;
        bool decoded = false;
        DecodedInstruction ins;
    };
    std::vector<Item> items;
    std::set<uint32_t> starts;
    size_t pos = 0;
    while (pos < body.size()) {
        Item item;
        item.offset = uint32_t(pos);
        DecodeStatus status = DecodeInstruction(body.data(), body.size(), pos, item.ins);
        if (status == DecodeStatus::kOk) {
            item.decoded = true;
            item.size = item.ins.size;
        } else if (status == DecodeStatus::kUnassigned) {
            // One unassigned byte becomes an item of its own and decoding resumes after it. With
            // any other failure the rest of the body becomes one raw item, which also ends the
            // loop.
            item.size = 1;
        } else {
            item.size = uint32_t(body.size() - pos);
        }
        starts.insert(item.offset);
        pos += item.size;
        items.push_back(std::move(item));
    }
    // The end of the body counts as a start, so a jump to just past the last instruction gets a
    // label too; it is printed after the loop.
    starts.insert(uint32_t(body.size()));

    // Labels for every target that lands on an instruction.
    std::map<uint32_t, std::string> labelAt;
    auto want = [&](int64_t target) {
        // Targets that fall inside an item get no label, as there is no line to put it on; they
        // are printed as numbers.
        if (target >= 0 && target <= UINT32_MAX && starts.count(uint32_t(target))) labelAt[uint32_t(target)] = LabelName(uint32_t(target));
    };
    for (const Item& item : items) {
        if (!item.decoded) continue;
        const DecodedInstruction& ins = item.ins;
        if (ins.opcode == kConditionPrefix) want(int64_t(ins.end()) + ins.value(3));
        for (int k = 0; k < ins.operandCount; ++k) {
            if (ins.operands[k].kind == OperandKind::kTarget) want(ins.value(k));
        }
        for (const ChoiceEntryOperands& e : ins.choices) {
            if (e.actionType == kChoiceActionJump) want(e.jumpOffset);
        }
    }
    LabelMap labels;
    for (auto& [offset, name] : labelAt) labels[name] = offset;

    std::string out = "; " + std::to_string(body.size()) + " bytes\n";
    out += ".trailer " + std::to_string(trailerWord1) + ", " + std::to_string(trailerWord2) + "\n";
    for (const Item& item : items) {
        auto label = labelAt.find(item.offset);
        if (label != labelAt.end()) out += label->second + ":\n";
        std::string line;
        if (item.decoded) {
            line = FormatInstruction(item.ins, labelAt);
            // All labels are known by now, so forward jumps can pass this test too. A line that
            // differs is printed as bytes, which keeps the output exact even for encodings the
            // syntax cannot express.
            if (!LineReproduces(line, labels, item.offset, body.data() + item.offset, item.size)) line.clear();
        }
        if (line.empty()) line = RawBytes(body.data() + item.offset, item.size);
        out += "    " + line + "\n";
    }
    auto endLabel = labelAt.find(uint32_t(body.size()));
    if (endLabel != labelAt.end()) out += endLabel->second + ":\n";
    return out;
}

bool AssembleScriptFile(std::string_view sourceUtf8, std::vector<uint8_t>& ysc, std::string* error) {
    AssembledScript script;
    if (!AssembleScript(sourceUtf8, script, error)) return false;
    ysc = BuildScriptFile(script.body, script.trailerWord1, script.trailerWord2);
    return true;
}

bool DisassembleScriptFile(const std::vector<uint8_t>& ysc, std::string& sourceUtf8, std::string* error) {
    std::vector<uint8_t> body;
    uint32_t w1 = 0, w2 = 0;
    // Splits the file into the body and its two trailer words. Both words go into the listing as a
    // .trailer line, so that assembling it again restores them.
    if (!ParseScriptFile(ysc, body, w1, w2)) {
        if (error) *error = "file shorter than its 8-byte trailer";
        return false;
    }
    sourceUtf8 = DisassembleScript(body, w1, w2);
    return true;
}

}  // namespace hs
