/*
 * Lays out an archive in memory as a group count, a group table, one entry table per group and
 * then the member bytes. BuildArchive first plans groups and entries, sorts and checks them and
 * sums the sizes, and only then writes, so the offsets in the tables are known before any data
 * follows. BuildRawArchive writes the same layout straight from its input, without the sorting.
 * WriteArchive puts the checked result on disk.
 */
#include "tools/writers/archive_writer.h"

#include "host/ascii.h"
#include "host/bytes.h"
#include "host/paths.h"
#include "platform/archive.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace hs {
namespace {

// Used for the map keys only; the spelling stored in the file stays as given.
std::string UpperAscii(std::string s) {
    for (char& c : s)
        c = AsciiUpper(c);
    return s;
}

struct PlannedEntry {
    std::string base;
    std::string fullName;  // as the lookup forms it: base, and ".ext" if any
    // Points into the caller's members, which must stay in place until the archive is written;
    // this avoids a copy of each member's bytes.
    const std::vector<uint8_t>* data;
};

struct PlannedGroup {
    std::string ext;  // spelled as first given
    std::vector<PlannedEntry> entries;
};

std::string FullName(const std::string& base, const std::string& ext) {
    return ext.empty() ? base : base + "." + ext;
}

}  // namespace

bool SplitArchiveMemberName(const std::string& name, std::string* base, std::string* ext,
                            std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "member name '" + name + "': " + why;
        return false;
    };
    if (name.empty()) return fail("empty name");
    if (name.find('\0') != std::string::npos) return fail("contains a NUL byte");
    // Only the first dot splits, so "A.TAR.GZ" has base "A" and extension "TAR.GZ", which at 6
    // bytes is refused.
    size_t dot = name.find('.');
    std::string b = name.substr(0, dot);
    std::string e = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (b.size() > kArchiveMaxBase)
        return fail("base name is " + std::to_string(b.size()) + " bytes, at most " +
                    std::to_string(kArchiveMaxBase) + " fit");
    if (e.size() > kArchiveMaxExt)
        return fail("extension '" + e + "' is " + std::to_string(e.size()) + " bytes, at most " +
                    std::to_string(kArchiveMaxExt) + " fit");
    if (dot != std::string::npos && e.empty()) return fail("ends in a dot");
    if (base) *base = b;
    if (ext) *ext = e;
    return true;
}

bool BuildArchive(const std::vector<ArchiveSourceMember>& members, std::vector<uint8_t>* out,
                  std::string* error) {
    // Groups keyed by the upper-cased extension: the lookup matches
    // extensions without regard to case and searches the first group only.
    std::map<std::string, PlannedGroup> groups;
    for (const ArchiveSourceMember& m : members) {
        std::string base, ext;
        if (!SplitArchiveMemberName(m.name, &base, &ext, error)) return false;
        if (m.data.size() > size_t(INT32_MAX)) {
            if (error) *error = "member '" + m.name + "' is larger than 2 GiB";
            return false;
        }
        PlannedGroup& g = groups[UpperAscii(ext)];
        // The first member of a group fixes the spelling of its extension, and the full names of
        // later members are formed with it: "A.txt" followed by "B.TXT" yields "B.txt".
        if (g.entries.empty()) g.ext = ext;
        g.entries.push_back({base, FullName(base, g.ext), &m.data});
    }

    uint64_t tableStart = 4 + uint64_t(groups.size()) * kArchiveGroupSize;
    uint64_t dataStart = tableStart;
    for (auto& [key, g] : groups) {
        // The order has to be that of CompareArchiveNames, since the lookup searches the table by
        // it. Sorting also brings equal names together, so the duplicate check below needs to
        // compare neighbours only.
        std::stable_sort(g.entries.begin(), g.entries.end(),
                         [](const PlannedEntry& a, const PlannedEntry& b) {
                             return CompareArchiveNames(a.fullName, b.fullName) < 0;
                         });
        for (size_t i = 1; i < g.entries.size(); ++i) {
            if (CompareArchiveNames(g.entries[i - 1].fullName, g.entries[i].fullName) == 0) {
                if (error)
                    *error = "member names '" + g.entries[i - 1].fullName + "' and '" +
                             g.entries[i].fullName + "' are equal without regard to case";
                return false;
            }
        }
        dataStart += uint64_t(g.entries.size()) * kArchiveEntrySize;
    }
    uint64_t total = dataStart;
    for (const auto& [key, g] : groups)
        for (const PlannedEntry& e : g.entries) total += e.data->size();
    // Offsets are stored in 32 bits. The sums are kept in 64 bits and checked here, before the
    // narrowing casts below could cut them.
    if (total > UINT32_MAX) {
        if (error) *error = "archive would be larger than 4 GiB";
        return false;
    }

    ByteWriter w;
    w.buffer().reserve(size_t(total));
    w.u32(uint32_t(groups.size()));
    uint64_t table = tableStart;
    for (const auto& [key, g] : groups) {
        w.fixedString(g.ext, kArchiveExtBytes);
        w.u32(uint32_t(g.entries.size()));
        w.u32(uint32_t(table));
        table += uint64_t(g.entries.size()) * kArchiveEntrySize;
    }
    // Entries and data are written by two loops over the same map in the same order, which is what
    // makes these running offsets right: members of 10 and 20 bytes get dataStart and dataStart +
    // 10.
    uint64_t offset = dataStart;
    for (const auto& [key, g] : groups) {
        for (const PlannedEntry& e : g.entries) {
            w.fixedString(e.base, kArchiveNameBytes);
            w.u32(uint32_t(e.data->size()));
            w.u32(uint32_t(offset));
            offset += e.data->size();
        }
    }
    for (const auto& [key, g] : groups)
        for (const PlannedEntry& e : g.entries) w.bytes(e.data->data(), e.data->size());
    *out = std::move(w.buffer());
    return true;
}

bool WriteArchive(const std::string& utf8Path, const std::vector<ArchiveSourceMember>& members,
                  std::string* error) {
    std::vector<uint8_t> bytes;
    if (!BuildArchive(members, &bytes, error)) return false;
    return WriteFileAtomic(utf8Path, bytes, error);
}

std::vector<uint8_t> BuildRawArchive(const std::vector<RawArchiveGroup>& groups) {
    uint64_t table = 4 + uint64_t(groups.size()) * kArchiveGroupSize;
    uint64_t data = table;
    // The first data byte follows all entry tables, so the entry counts of all groups have to be
    // summed before anything is written.
    for (const RawArchiveGroup& g : groups) data += uint64_t(g.members.size()) * kArchiveEntrySize;
    ByteWriter w;
    w.u32(uint32_t(groups.size()));
    for (const RawArchiveGroup& g : groups) {
        w.fixedString(g.ext, kArchiveExtBytes);
        w.u32(uint32_t(g.members.size()));
        w.u32(uint32_t(table));
        table += uint64_t(g.members.size()) * kArchiveEntrySize;
    }
    for (const RawArchiveGroup& g : groups) {
        for (const ArchiveSourceMember& m : g.members) {
            w.fixedString(m.name, kArchiveNameBytes);
            w.u32(uint32_t(m.data.size()));
            w.u32(uint32_t(data));
            data += m.data.size();
        }
    }
    for (const RawArchiveGroup& g : groups)
        for (const ArchiveSourceMember& m : g.members) w.bytes(m.data.data(), m.data.size());
    // buffer() gives a reference, so without the move the whole archive would be copied.
    return std::move(w.buffer());
}

}  // namespace hs
