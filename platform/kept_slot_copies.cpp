/*
 * Keeps a list of surfaces with their reload records, found by a linear search on the key. Both
 * keep functions end in KeepSurfaceCopy, which drops the old entry before adding the new one, so a
 * key is held once at most and a failed keep leaves nothing under it. PutSlotCopy leaves its entry
 * in the list, so one copy serves repeated puts.
 */
#include "platform/kept_slot_copies.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/render_device_state.h"
#include "platform/work_meter.h"

namespace hs {

KeptSlotCopies g_keptSlotCopies;

namespace {

std::vector<KeptSlotCopy>::iterator FindSlotCopy(const std::string& key) {
    auto& kept = g_keptSlotCopies.copies;
    return std::find_if(kept.begin(), kept.end(), [&](const KeptSlotCopy& c) { return c.key == key; });
}

}  // namespace

bool KeepSurfaceCopy(const std::string& key, std::unique_ptr<Surface> surface, const SlotSource& source) {
    auto& kept = g_keptSlotCopies.copies;
    if (auto old = FindSlotCopy(key); old != kept.end()) kept.erase(old);
    if (!surface) return false;
    // A surface duplicated from a slot brings that slot's flag along.
    surface->lost = false;
    try {
        kept.push_back(KeptSlotCopy{key, std::move(surface), source});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool KeepSlotCopy(const std::string& key, int32_t slot) {
    const Surface* s = IsSlotNumber(slot) ? SlotSurface(slot) : nullptr;
    if (!s) {
        // The null surface just drops the older copy, so a later put cannot bring back an outdated
        // picture.
        KeepSurfaceCopy(key, nullptr, SlotSource{});
        return false;
    }
    std::unique_ptr<Surface> copy;
    try {
        copy = std::make_unique<Surface>(*s);
    } catch (const std::bad_alloc&) {
        KeepSurfaceCopy(key, nullptr, SlotSource{});
        return false;
    }
    AddWork(copy->pixels.size());
    return KeepSurfaceCopy(key, std::move(copy), g_surfaceSlots.sources[slot]);
}

int32_t PutSlotCopy(const std::string& key, int32_t slot) {
    const auto found = FindSlotCopy(key);
    if (found == g_keptSlotCopies.copies.end() || !IsSlotNumber(slot)) return 0;
    // Every byte, the row ends included, is copied over a new surface.
    if (!CopySurfaceToSlot(slot, *found->surface)) return 0;
    // Written after the pixels are in, so a failed copy does not pair the slot with this record.
    g_surfaceSlots.sources[slot] = found->source;
    return 1;
}

void ForgetSlotCopies(std::string_view prefix) {
    std::erase_if(g_keptSlotCopies.copies, [&](const KeptSlotCopy& c) { return c.key.starts_with(prefix); });
}

size_t KeptSlotCopyBytes(std::string_view prefix) {
    size_t n = 0;
    // KeepSurfaceCopy turns null surfaces away, so the pointer is used untested.
    for (const KeptSlotCopy& c : g_keptSlotCopies.copies)
        if (c.key.starts_with(prefix)) n += c.surface->pixels.size();
    return n;
}

}  // namespace hs
