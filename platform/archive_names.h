// Archive file names, by role. Lookups on disk ignore letter case, so
// "chip.arc" and "CHIP.ARC" name the same file.
#pragma once

namespace hs {

inline constexpr const char kScriptArchive[] = "KEL.ARC";          // scenario scripts
inline constexpr const char kScriptPatchArchive[] = "KEL+.ARC";    // script patches, searched first
inline constexpr const char kPictureArchive[] = "CHIP.ARC";        // pictures, masks, tables
inline constexpr const char kPicturePatchArchive[] = "CHIP+.ARC";  // picture patches and PNG replacements
inline constexpr const char kLargePictureArchive[] = "LCHIP.ARC";  // large pictures, first group
inline constexpr const char kLargePictureArchive2[] = "LCHIP2.ARC";  // large pictures, second group
inline constexpr const char kLayerPictureArchiveFormat[] = "Chip_%c.arc";  // per first letter
inline constexpr const char kChip3DArchive[] = "Chip_3D.arc";      // 3D chip layer pictures
inline constexpr const char kEffectArchive[] = "effect.arc";       // effect animations
inline constexpr const char kChipArchiveLower[] = "chip.arc";      // as some readers spell it
inline constexpr const char kBgmArchive[] = "bgm.arc";
inline constexpr const char kVoiceArchive[] = "voice.arc";
inline constexpr const char kVoicePatchArchive[] = "voice+.arc";
inline constexpr const char kSoundEffectArchive[] = "se.arc";

}  // namespace hs
