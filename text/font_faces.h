// The font faces the configuration screen offers: fixed-pitch outline faces
// with Japanese, each once, with the face in use selected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/font.h"

namespace hs {

struct FontFaceList {
    std::vector<std::string> faces;  // CP932 names
    int32_t selected = -1;           // -1: none
    void Reset() { *this = FontFaceList(); }
};
extern FontFaceList g_fontFaceList;

// Whether a face belongs on the list: fixed pitch, TrueType, not a vertical
// ("@") face, not extra bold.
bool KeepFontFace(const FontFaceInfo& face);
// Rebuilds the list from the system's faces; the selection is the face in
// use, or the first face.
void EnumerateFontFaces();
// Appends a face (a name already there is not added again), selecting it
// when it is the face in use.
void AddFontFace(const std::string& name);
// Move the selection one face on or back, wrapping at the ends, and copy the
// selected name into FontName.
void SelectNextFontFace();
void SelectPreviousFontFace();
void FreeFontFaceList();
// The selected name; empty when the list is empty.
const char* SelectedFontFace();

}  // namespace hs
