// What the writers that read a small text source share: the error they
// report, the words of a line and the numbers they accept.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace hs::source_text {

// Sets the error (when asked for) and fails.
inline bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// A whole word as a decimal number within [lo, hi].
inline bool ParseNumber(const std::string& word, int64_t lo, int64_t hi, int64_t& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// A line's words, white space apart; a ';' starts a comment to the line's end.
inline std::vector<std::string> Words(std::string line) {
    if (const size_t c = line.find(';'); c != std::string::npos) line.erase(c);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    return w;
}

}  // namespace hs::source_text
