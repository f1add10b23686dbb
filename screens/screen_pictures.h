// What every system screen shares: its picture set (frame k of its picture
// in slot 923 + k, pre-composed over the frozen game through its mask, and
// the id mask naming the button under each pixel), and the steps of an open,
// a close and the return to the game around the 300 ms rule wipe.
#pragma once

#include "platform/slot_loaders.h"
#include "scene/compositor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace hs {

// The slots a screen's frames may take: frame k lies in slot 923 + k, and a
// screen's fixed slots (its text layer, thumbnails) lie above its frames.
inline constexpr int32_t kScreenFrameSlotFirst = 923;
inline constexpr int32_t kScreenFrameSlotLast = 1023;
// The snapshot of the screen image an open or a close wipes from.
inline constexpr int32_t kScreenSnapshotSlot = 2040;
// The opening wipe: rule image "SaveEf.msk" over 300 ms.
inline constexpr int32_t kScreenWipeKind = 142;
inline constexpr uint32_t kScreenWipeMs = 300;
// Close's flag that leaves the clock paused for the return wipe.
inline constexpr int32_t kCloseForReturn = 300;

struct ScreenPictureNames {
    const char* picture;   // "<name>.yip"
    const char* mask;      // "<name>.msk": frame 1 the background's alpha, frame k + 2 frame k's
    const char* idMask;    // 8-bit, one frame, the size of frame 0 (or of the fixed size)
    // Frames beyond this would reach the screen's own slots: the open fails.
    int32_t maxFrames;
    // Only the background is composed; the screen blends its frames itself.
    bool firstFrameOnly = false;
    // With firstFrameOnly: the mask's further frames are read too and held
    // in the set as its frames' alphas (ScreenFrameAlpha).
    bool frameAlphas = false;
    // The id mask's fixed size where the screen does not take frame 0's.
    int32_t idWidth = 0;
    int32_t idHeight = 0;
    // The set as its files gave it is kept after its first reading, so that
    // the next opening reads no file (ForgetKeptScreenPictures drops it).
    bool keep = false;
};

struct ScreenPictureSet {
    int32_t frameCount = 0;
    std::vector<ScreenElementRect> frames;  // frame k's size and place
    MaskPlane idMask;                       // rows of idMask.width bytes
    // The mask's frames as read, where the screen asked for its frames'
    // alphas; shared with the kept set: a draw that scales one for itself
    // puts it back as it was.
    std::shared_ptr<std::vector<MaskPlane>> maskFrames;
    void Reset() { *this = ScreenPictureSet{}; }
};

// Loads the frames, composes them through the mask and reads the id mask.
// False when a file is missing or damaged, the frames are too many, or the
// id mask is not an 8-bit picture of the expected size; what was loaded is
// then freed again.
bool LoadScreenPictures(const ScreenPictureNames& names, ScreenPictureSet& set);
// Reads a set that keeps its pictures ahead of its opening, into what the
// screens keep (nothing when it is kept already but for the id mask a page
// of its own names): at a moment the player already waits, so that the
// opening reads no file. The frame slots are left alone. False when a file
// is missing or damaged or memory ran short (nothing of it is then kept).
bool KeepScreenPicturesAhead(const ScreenPictureNames& names);
// Another id mask of the same picture (a screen's page of its own) into
// `set`: the kept copy where the set is kept, else read; false for a missing
// or damaged mask or one of the wrong size (the set is then left without one).
bool LoadScreenIdMask(const ScreenPictureNames& names, ScreenPictureSet& set);
// Frame k's alpha (the mask's frame k + 1, counting from 1) where the set holds its frames'
// alphas; null for frame 0, a frame past the mask's, or an empty one.
MaskPlane* ScreenFrameAlpha(const ScreenPictureSet& set, int32_t k);
// Releases slots 923 to 1023 and the id mask.
void FreeScreenPictures(ScreenPictureSet& set);
// The sets kept for the screens that keep theirs: at most kKeptScreenSets,
// one per picture of the screens (the save and the load screen, the
// configuration, the backlog, the keyword list and entry, the shortcut menu),
// the oldest going first past that; their frames are slot copies the render
// device holds and drops with its surfaces, after which they are read again.
inline constexpr size_t kKeptScreenSets = 7;
void ForgetKeptScreenPictures();
// The bytes the kept sets hold (frames, mask frames and id masks).
size_t KeptScreenPictureBytes();
// The id under (x, y); 0 outside the id mask.
int32_t HitTestIdMask(const ScreenPictureSet& set, int32_t x, int32_t y);
// Frame k of the set whole at its place on the back page (with its colour
// key where its record asks for one); nothing for a frame it does not hold
// or one that would not fit the page.
void DrawScreenFrame(const ScreenPictureSet& set, int32_t k);
// A screen's 800 x 600 text layer onto the back page: through its coverage
// plane while text is smoothed, else with black as the colour key.
void PutTextLayerOnPage(int32_t slot, const MaskPlane& plane);

// The open's first steps: the snapshot of what is shown into slot 2040, the
// game clock paused, the scene composed once more without the message
// window. False when the snapshot could not be made (the clock then runs on).
bool BeginScreenOpen();
// The open's last step: the snapshot onto the shown page, the wipe to the
// back page (where the screen was drawn) started, the snapshot released.
void FinishScreenOpen();
// A failed open: every slot it loaded freed, the snapshot released, the
// clock running again.
void FailScreenOpen(ScreenPictureSet& set);
// After a Close with kCloseForReturn: the wipe back to the game, whose end
// resumes the clock.
void ReturnToGame();

}  // namespace hs
