// Writes "tips.dat", "pan.dat", ".fil" and ".tbl" files from simple sources:
// the core of "hstool tips", "hstool pan", "hstool fil" and "hstool tbl", and
// the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/small_data.h"

namespace hs {

// One dictionary entry: its title and page texts (CP932).
struct TipsSourceEntry {
    std::string title;
    std::vector<std::string> pages;
};
// entries[k] is entry k (at most 257; missing ones are written empty);
// tabs[t] lists entry numbers in display order (at most 10 tabs).
bool BuildTipsData(const std::vector<TipsSourceEntry>& entries, const std::vector<std::vector<uint32_t>>& tabs,
                   std::vector<uint8_t>* out, std::string* error);
// Text source (UTF-8, turned into CP932), one directive a line, '#' comments:
//   entry N          starts entry N (0..256)
//   title TEXT       its title
//   page TEXT        one page text, in order ("\n" in TEXT is a line break)
//   tab T: N N ...   the entries tab T (0..9) lists, in order
bool TipsFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error);

bool BuildPanTable(const std::vector<PanRecord>& records, std::vector<uint8_t>* out, std::string* error);
// Text source: one record a line, "REFERENCE_X IMAGE_NAME VOICE_PREFIX"
// (names up to 12 and 14 bytes; a prefix of "" matches every voice); '#' comments.
bool PanFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error);

// ".fil" from 1-bit rows ((width + 7) / 8 bytes a row, leftmost pixel in the
// top bit).
bool BuildPackedFile(uint32_t width, uint32_t height, const std::vector<uint8_t>& body, std::vector<uint8_t>* out,
                     std::string* error);
// A weather clip mask from a picture (RGBA, width * height * 4): a pixel whose
// brightness is 128 or more sets its bit (white keeps weather out).
std::vector<uint8_t> ClipBitsFromRgba(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

// An image-map definition (".tbl", 1,437 bytes). Text source, one directive
// a line, '#' comments:
//   mask NAME           the id mask's base name (at most 12 bytes; ".msk" is added)
//   word N              the first word (kept by the engine, not used); default 0
//   id ID VARIABLE      id 1..255 counts while script variable VARIABLE is nonzero
//   row R: ID ID ...    key-grid row R (0..24), up to 16 cells from column 0; 0 empty
// Ids without an "id" line name variable 0.
bool ImageMapFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace hs
