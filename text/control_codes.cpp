/*
 * Matches the control codes in message text against one ordered prefix table. A match gives the
 * code's row, its byte length and its raw argument. That argument is unchecked until the colour
 * lookup or number parser turns it into a value or -1.
 */
#include "text/control_codes.h"

namespace hs {

// Rows follow the ControlCode enum, as the row index becomes the code. Longer codes precede their
// prefixes: "%TS" before "%T", bare "%" last.
const ControlCodeEntry ControlCodeTable[kControlCodeCount] = {
    {"\\n", 0}, {"%LC", 0}, {"%C", 4}, {"%TS", 3}, {"%TE", 0}, {"%AS", 2}, {"%AE", 0}, {"%WS", 3},
    {"%WE", 0}, {"%LR", 0}, {"%LL", 0}, {"%K", 0}, {"%P", 0}, {"%p", 0}, {"%N", 0}, {"%O", 0},
    {"%FE", 0}, {"%FS", 0}, {"%LF", 0}, {"%E", 0}, {"%V", 0}, {"%W", 0}, {"%T", 3}, {"%XS", 2},
    {"%XE", 0}, {"%X", 3}, {"%as", 2}, {"%FF", 0}, {"%", 3},
};

const char TextColorCodes[kTextColorCount][5] = {
    "0000", "000F", "5555", "55FF", "5F5F", "77FF", "7F7F", "BFBF",
    "F00F", "F44F", "F55F", "F668", "F8FF", "FABF", "FF5F", "FFFF",
};

// Exact, case-sensitive match: "F00F" gives 8, "f00f" -1.
int32_t FindTextColorCode(std::string_view code) {
    for (int32_t i = 0; i < kTextColorCount; ++i)
        if (code == TextColorCodes[i]) return i;
    return -1;
}

ControlCodeMatch MatchControlCode(std::string_view rest) {
    ControlCodeMatch m;
    for (int32_t i = 0; i < kControlCodeCount; ++i) {
        const ControlCodeEntry& e = ControlCodeTable[i];
        if (rest.substr(0, e.code.size()) != e.code) continue;
        m.code = i;
        m.length = int32_t(e.code.size());
        const std::string_view after = rest.substr(e.code.size());
        // With "%T15" one digit is lacking, so length stays 2 and argument empty.
        if (e.argumentBytes > 0 && after.size() >= size_t(e.argumentBytes)) {
            m.argument = after.substr(0, size_t(e.argumentBytes));
            m.length += e.argumentBytes;
        }
        return m;
    }
    return m;
}

int32_t GetControlCodeLength(std::string_view rest) {
    const ControlCodeMatch m = MatchControlCode(rest);
    if (m.code < 0 || m.code == kCodeLineBreak) return 0;
    return m.length;
}

int32_t ParseCodeNumber(std::string_view digits) {
    if (digits.empty()) return -1;
    int32_t v = 0;
    for (char c : digits) {
        // Signs and spaces fail too; "050" gives 50.
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace hs
