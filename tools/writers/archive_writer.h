// Builds ".ARC" archives: used by "hstool arc create" and by test fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hs {

// A member to store: its name as looked up (CP932 bytes, "BASE.EXT") and bytes.
struct ArchiveSourceMember {
    std::string name;
    std::vector<uint8_t> data;
};

// Splits a member name at its first dot and checks that the format can hold
// it: not empty, no NUL, base <= 12 bytes, extension <= 3 bytes. A name with no
// dot has an empty extension. On failure returns false and says why.
bool SplitArchiveMemberName(const std::string& name, std::string* base, std::string* ext,
                            std::string* error);

// Builds a whole archive in memory: groups by extension (extensions that
// differ only in letter case share one group, spelled as first given), each
// table sorted the way the lookup searches it. Refuses, with a clear message,
// names the format cannot hold, two names equal without regard to case, and
// archives past 4 GiB or members past 2 GiB. `out` is untouched on failure.
bool BuildArchive(const std::vector<ArchiveSourceMember>& members, std::vector<uint8_t>* out,
                  std::string* error);

// BuildArchive, then writes the file whole (temporary file, then rename).
bool WriteArchive(const std::string& utf8Path, const std::vector<ArchiveSourceMember>& members,
                  std::string* error);

// For fixtures that need archives the checked builder refuses (unsorted
// tables, two groups of one extension): writes groups and entries exactly in
// the order given, with correct offsets, and checks nothing but field widths
// (names are cut to their fields).
struct RawArchiveGroup {
    std::string ext;
    std::vector<ArchiveSourceMember> members;  // names are base names here
};
std::vector<uint8_t> BuildRawArchive(const std::vector<RawArchiveGroup>& groups);

}  // namespace hs
