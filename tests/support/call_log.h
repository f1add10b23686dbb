// Calls a fake notes, in one order across the fakes that share it.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace hs::test {

class CallLog {
public:
    std::vector<std::string> calls;
    std::set<std::string> failing;  // names of calls that fail
    bool Note(const std::string& name) {
        calls.push_back(name);
        return !failing.count(name);
    }
    bool Called(const std::string& name) const { return IndexOf(name) >= 0; }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls) n += c == name;
        return n;
    }
    int IndexOf(const std::string& name) const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == name) return int(i);
        return -1;
    }
};

}  // namespace hs::test
