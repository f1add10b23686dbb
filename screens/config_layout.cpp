/*
 * Holds the fixed layout of three configuration pages, numbered 0 to 2: rectangles of buttons and
 * tracks, a grid of control ids, the description frame of an id and the runs of ids that belong
 * together. The id is the key throughout and counts only within its page, so id 6 is a track on
 * page 1 and another track on page 2. Nothing here changes at run time. An unknown page yields an
 * empty span, frame -1 or a group of the id alone, so callers need no check of their own.
 */
#include "screens/config_layout.h"

#include <iterator>

namespace hs {

namespace {

// Each entry is an id and its rectangle as left, top, right and bottom. Entries follow the rows
// downwards, not the ids: 12 and 13 come after 25 because their row starts at 190. A piece must
// therefore be found by its id, not by its index.
constexpr ConfigPiece kScreenButtons[] = {
    {1, {0, 0, 90, 28}},       {2, {108, 0, 266, 28}},    {9, {0, 38, 80, 66}},      {10, {98, 38, 178, 66}},
    {11, {196, 38, 276, 66}},  {14, {0, 76, 80, 104}},    {15, {98, 76, 178, 104}},  {18, {0, 114, 80, 142}},
    {19, {98, 114, 178, 142}}, {20, {196, 114, 276, 142}}, {23, {0, 152, 122, 180}}, {24, {140, 152, 242, 180}},
    {25, {260, 152, 340, 180}}, {12, {0, 190, 80, 218}},   {13, {98, 190, 178, 218}}, {16, {0, 228, 80, 256}},
    {17, {98, 228, 178, 256}}, {21, {0, 266, 80, 294}},    {22, {98, 266, 178, 294}},
};

// Ids 6 and 13 are absent because they are tracks; the two tables together cover 1 to 17 once
// each.
constexpr ConfigPiece kTextButtons[] = {
    {1, {103, 0, 183, 29}},   {2, {194, 0, 274, 29}},    {3, {284, 0, 365, 29}},    {4, {376, 0, 456, 29}},
    {5, {467, 0, 547, 29}},   {7, {0, 76, 91, 104}},     {8, {102, 76, 182, 104}},  {9, {188, 108, 206, 126}},
    {10, {188, 173, 206, 191}}, {11, {0, 203, 91, 231}}, {12, {102, 203, 182, 231}}, {14, {0, 272, 81, 300}},
    {15, {92, 272, 172, 300}}, {16, {348, 272, 429, 300}}, {17, {440, 272, 520, 300}},
};
constexpr ConfigPiece kTextTracks[] = {{6, {0, 0, 166, 9}}, {13, {264, 165, 430, 174}}};

constexpr ConfigPiece kSoundButtons[] = {
    {1, {193, 0, 273, 28}},    {2, {284, 0, 364, 28}},    {4, {148, 37, 197, 57}},    {5, {204, 37, 253, 57}},
    {7, {148, 65, 197, 85}},   {8, {204, 65, 253, 85}},   {10, {148, 93, 197, 113}},  {11, {204, 93, 253, 113}},
    {13, {148, 120, 197, 141}}, {14, {204, 120, 253, 141}}, {16, {233, 157, 313, 185}}, {17, {324, 157, 404, 185}},
    {39, {18, 227, 51, 245}},  {40, {87, 227, 105, 245}}, {41, {159, 227, 194, 245}}, {42, {236, 227, 270, 245}},
    {43, {305, 227, 340, 245}}, {44, {18, 250, 50, 268}}, {45, {87, 250, 120, 268}},  {46, {159, 250, 194, 268}},
    {47, {236, 250, 270, 268}}, {48, {305, 250, 340, 268}}, {49, {18, 273, 110, 291}}, {50, {159, 273, 250, 291}},
    {51, {305, 273, 381, 291}}, {52, {18, 297, 110, 314}}, {53, {159, 297, 250, 314}}, {54, {305, 297, 340, 314}},
};
// Up to 15 the ids run in threes, two buttons and then their track, which ConfigDescriptionFrame
// relies on. Tracks measure 166 by 9 on both pages that have them.
constexpr ConfigPiece kSoundTracks[] = {{3, {136, 0, 302, 9}},    {6, {0, 33, 166, 42}},   {9, {0, 61, 166, 70}},
                                        {12, {0, 89, 166, 98}},   {15, {0, 117, 166, 126}}, {37, {160, 287, 326, 296}}};

// Both ends belong to the group.
struct Group {
    int32_t first, last;
};
constexpr Group kScreenGroups[] = {{1, 2}, {3, 6}, {7, 8}, {9, 11}, {12, 13}, {14, 15}, {16, 17}, {18, 20}, {21, 22}, {23, 25}};
// Ids left out, such as the tracks 6 and 13, stand alone in ConfigRadioGroup.
constexpr Group kTextGroups[] = {{1, 5}, {7, 8}, {11, 12}, {14, 15}, {16, 17}};
constexpr Group kSoundGroups[] = {{1, 2}, {4, 5}, {7, 8}, {10, 11}, {13, 14}, {16, 17}, {18, 19}};

}  // namespace

// Indexed by page, row and column, with 0 for an empty cell. An id repeated along a row fills
// several columns, so that rows with fewer controls still line up with the others. The top row
// leaves out 101 on page 0, 102 on page 1 and 103 on page 2. Page 1 needs one row less and ends
// with an empty one.
const uint8_t kConfigGrids[3][kConfigGridRows][kConfigGridColumns] = {
    {{102, 103, 104, 105, 106, 0},
     {1, 1, 2, 2, 2, 0},
     {9, 9, 10, 10, 11, 0},
     {14, 14, 15, 15, 15, 0},
     {18, 18, 19, 19, 20, 0},
     {23, 23, 24, 24, 25, 0},
     {12, 12, 13, 13, 13, 0},
     {16, 16, 17, 17, 17, 0},
     {21, 21, 22, 22, 22, 0},
     {0, 107, 108, 109, 110, 0}},
    {{101, 103, 104, 105, 106, 0},
     {1, 2, 3, 4, 5, 0},
     {6, 6, 6, 6, 6, 0},
     {7, 7, 8, 8, 8, 0},
     {9, 9, 9, 9, 9, 0},
     {10, 10, 10, 10, 10, 0},
     {11, 12, 13, 13, 13, 0},
     {14, 15, 16, 17, 17, 0},
     {0, 107, 108, 109, 110, 0},
     {0, 0, 0, 0, 0, 0}},
    {{101, 102, 104, 105, 106, 0},
     {1, 2, 3, 0, 0, 0},
     {4, 5, 6, 16, 17, 0},
     {7, 8, 9, 18, 19, 0},
     {10, 11, 12, 0, 0, 0},
     {13, 14, 15, 0, 0, 0},
     {39, 40, 41, 42, 43, 44},
     {45, 46, 47, 48, 49, 37},
     {50, 0, 51, 0, 52, 38},
     {0, 107, 108, 109, 110, 0}},
};

// The spans point at constant tables and stay valid for the whole run.
std::span<const ConfigPiece> ConfigButtonPieces(int32_t page) {
    switch (page) {
    case 0: return kScreenButtons;
    case 1: return kTextButtons;
    case 2: return kSoundButtons;
    default: return {};
    }
}

// Page 0 has no tracks and shares the empty result with unknown pages.
std::span<const ConfigPiece> ConfigTrackPieces(int32_t page) {
    switch (page) {
    case 1: return kTextTracks;
    case 2: return kSoundTracks;
    default: return {};
    }
}

// Controls that make up one setting mostly share a frame; -1 means that the id has no description.
int32_t ConfigDescriptionFrame(int32_t page, int32_t id) {
    switch (page) {
    case 0:
        if (id >= 1 && id <= 11) return 55 + id;
        if (id == 12 || id == 13) return 67;
        if (id == 14 || id == 15) return 68;
        if (id == 16 || id == 17) return 69;
        if (id >= 18 && id <= 20) return 70;
        if (id == 21) return 71;
        if (id == 22) return 72;
        if (id >= 23 && id <= 25) return 73;
        return -1;
    case 1:
        if (id >= 1 && id <= 5) return 74;
        switch (id) {
        case 6: return 75;
        case 7: return 76;
        case 8: return 77;
        case 11: return 78;
        case 12: return 79;
        // Frames do not strictly follow the ids: 13 takes 81, while 14 and 15 share 80.
        case 13: return 81;
        case 14: case 15: return 80;
        case 16: case 17: return 82;
        default: return -1;
        }
    case 2:
        // One frame for each group of three: ids 4, 5 and 6 give 84, ids 13 to 15 give 87.
        if (id >= 1 && id <= 15) return 83 + (id - 1) / 3;
        if (id == 16 || id == 17) return 88;
        if (id == 18 || id == 19) return 89;
        // Id 38 is left out of the range because it has a frame of its own.
        if ((id >= 20 && id <= 37) || (id >= 39 && id <= 52)) return 90;
        if (id == 38) return 91;
        return -1;
    default: return -1;
    }
}

// Writes both results in every case, so neither pointer may be null. On page 0 id 10 gives 9 to
// 11; an id in no group gives itself twice.
void ConfigRadioGroup(int32_t page, int32_t id, int32_t* first, int32_t* last) {
    std::span<const Group> groups;
    if (page == 0) groups = kScreenGroups;
    if (page == 1) groups = kTextGroups;
    if (page == 2) groups = kSoundGroups;
    *first = *last = id;
    // The groups of a page do not overlap, so at most one matches and the loop can run on after
    // it.
    for (const Group& g : groups)
        if (id >= g.first && id <= g.last) {
            *first = g.first;
            *last = g.last;
        }
}

}  // namespace hs
