// Slot pictures kept out of the slots between uses, each as it was loaded
// (its surface and its reload record) under a key its owner chooses, so
// that putting it back costs a copy and no file read. The copies are in the
// render device's pixel format: the device drops them all with its surfaces
// on every loss, restore, re-creation and release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface_slots.h"

namespace hs {

struct KeptSlotCopy {
    std::string key;
    std::unique_ptr<Surface> surface;  // size, colour key and pixels
    SlotSource source;                 // how a device restore reloads the slot
};

struct KeptSlotCopies {
    std::vector<KeptSlotCopy> copies;
    void Reset() { copies.clear(); }
};
extern KeptSlotCopies g_keptSlotCopies;

// Keeps a copy of the slot's surface and reload record under `key` (a copy
// kept before under that key is replaced). False for an empty slot or no memory.
bool KeepSlotCopy(const std::string& key, int32_t slot);
// Keeps `surface` (in the device's pixel format) under `key` as a copy of a
// slot loaded by `source` would be. False for no surface or no memory.
bool KeepSurfaceCopy(const std::string& key, std::unique_ptr<Surface> surface, const SlotSource& source);
// Puts the copy kept under `key` into `slot`, with its size, colour key and
// reload record. 1 done; 0 when nothing is kept under that key (never kept,
// forgotten, or dropped by the device) or the slot could not be made.
int32_t PutSlotCopy(const std::string& key, int32_t slot);
// Drops every copy whose key starts with `prefix` ("" drops all).
void ForgetSlotCopies(std::string_view prefix);
// The pixel bytes of the copies whose key starts with `prefix`.
size_t KeptSlotCopyBytes(std::string_view prefix = "");

}  // namespace hs
