// The system file "save000": what belongs to the player rather than to one
// play-through (total play time, the system-wide variables, the read flags
// and their counts, the keyword states).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hs {

inline constexpr size_t kSystemFileSize = 1012261;
// Its name in the save folder.
inline constexpr char kSystemFileName[] = "save000";

// The file's path in the save folder (UTF-8).
std::string SystemFilePath();

// The live records as the file holds them, and back. Reading takes a file
// of the exact size only.
void WriteSystemFileBytes(std::vector<uint8_t>& out);
bool ReadSystemFileBytes(const uint8_t* data, size_t size);

// Writes the file whole or not at all, only as a file of its own in the
// save folder. 1 / 0; the first failure of a run is told to the player.
int WriteSystemFile();
// Reads the file into the live records. A missing file is a first run (0,
// nothing changed). A file that cannot be read, is short or long is kept as
// "save000.damaged" (what a short or long one holds is taken, its fields in
// order from the start) and a new one is written from it at once, before
// anything else, and from then on as usual; a folder, link, device or pipe
// in its place is left as it is, never waited on and never written. Where
// the save folder is not there as a folder, nothing is taken for damaged.
// Each is told to the player once, without waiting for an answer.
int ReadSystemFile();

}  // namespace hs
