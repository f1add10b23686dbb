/*
 * Builds the list of selectable font faces and steps a selection through it. EnumerateFontFaces
 * filters and sorts the system's faces into g_fontFaceList, with AddFontFace dropping repeated
 * names and noticing the face in use. Only stepping to the next or previous face writes a name
 * into g_settings; enumeration leaves the setting alone.
 */
#include "text/font_faces.h"

#include <algorithm>
#include <cstring>

#include "platform/settings.h"
#include "platform/string_table.h"
#include "text/text_render.h"

namespace hs {

FontFaceList g_fontFaceList;

namespace {

// "ｴｸｽﾄﾗﾎﾞｰﾙﾄﾞ" (extra bold) in half-width katakana, as Japanese style names spell it.
constexpr char kExtraBoldStyle[] = "\xB4\xB8\xBD\xC4\xD7\xCE\xDE\xB0\xD9\xC4\xDE";
constexpr int32_t kExtraBoldWeight = 800;

// Expects an index inside the list; both callers reduce theirs modulo the face count first.
void SelectAndStore(int32_t index) {
    FontFaceList& list = g_fontFaceList;
    if (list.faces.empty()) return;
    list.selected = index;
    std::strncpy(g_settings.FontName, list.faces[size_t(index)].c_str(), sizeof g_settings.FontName - 1);
    // strncpy writes no terminator when the name fills the field, so the last byte is set by hand.
    g_settings.FontName[sizeof g_settings.FontName - 1] = 0;
}

}  // namespace

bool KeepFontFace(const FontFaceInfo& face) {
    if (!face.fixedPitch || !face.trueType || face.name.empty() || face.name[0] == '@') return false;
    if (face.weight >= kExtraBoldWeight) return false;
    return face.style.find(kExtraBoldStyle) == std::string::npos;
}

void AddFontFace(const std::string& name) {
    FontFaceList& list = g_fontFaceList;
    if (std::find(list.faces.begin(), list.faces.end(), name) != list.faces.end()) return;
    list.faces.push_back(name);
    if (name == DefaultFaceName()) list.selected = int32_t(list.faces.size()) - 1;
}

void EnumerateFontFaces() {
    FreeFontFaceList();
    std::vector<FontFaceInfo> faces = CurrentFontService().ListJapaneseFaces();
    std::stable_sort(faces.begin(), faces.end(),
                     [](const FontFaceInfo& a, const FontFaceInfo& b) { return a.name < b.name; });
    for (const FontFaceInfo& f : faces)
        if (KeepFontFace(f)) AddFontFace(f.name);
    // Reached with -1 when no kept face matched DefaultFaceName().
    if (g_fontFaceList.selected < 0 && !g_fontFaceList.faces.empty()) g_fontFaceList.selected = 0;
}

void SelectNextFontFace() {
    const int32_t n = int32_t(g_fontFaceList.faces.size());
    if (n == 0) return;
    // An unset selection of -1 counts as 0, so the step lands on face 1, or on 0 in a list of one.
    SelectAndStore((std::max(g_fontFaceList.selected, 0) + 1) % n);
}

void SelectPreviousFontFace() {
    const int32_t n = int32_t(g_fontFaceList.faces.size());
    if (n == 0) return;
    // Adding n keeps the dividend from going negative: from face 0 of 5, (0 + 5 - 1) % 5 gives 4.
    SelectAndStore((std::max(g_fontFaceList.selected, 0) + n - 1) % n);
}

void FreeFontFaceList() { g_fontFaceList.Reset(); }

const char* SelectedFontFace() {
    const FontFaceList& list = g_fontFaceList;
    if (list.selected < 0 || size_t(list.selected) >= list.faces.size()) return "";
    return list.faces[size_t(list.selected)].c_str();
}

}  // namespace hs
