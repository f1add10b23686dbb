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

// The file's path in the save folder (UTF-8).
std::string SystemFilePath();

// The live records as the file holds them, and back. Reading takes a file
// of the exact size only.
void WriteSystemFileBytes(std::vector<uint8_t>& out);
bool ReadSystemFileBytes(const uint8_t* data, size_t size);

// Writes the file whole or not at all. When the file found at start-up
// could not be read it is kept, and this writes "save000.new" beside it and
// says so once. 1 / 0.
int WriteSystemFile();
// Reads the file into the live records. A missing file is a first run (0,
// nothing changed); a file that is there but cannot be read or is short
// changes nothing either, and from then on is never written over.
int ReadSystemFile();

}  // namespace hs
