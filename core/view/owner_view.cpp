#include "core/view/owner_view.h"

#include <mutex>

#include "core/view/view_context.h"

namespace {

// Views of the frame, their contexts awaiting the end of a capture thread,
// snapshot and picture windows, the DVR player and correction previews.
constexpr uint32_t kEntries = 1024;

struct Entry {
    const ViewContext* view;
    uint32_t generation;
};

std::mutex g_lock;
Entry g_entries[kEntries];

// Handle = generation * kEntries + index + 1; the generation grows at
// every registration of the entry, so a stale handle never matches again
// (until 4 million re-uses of one entry wrap it).
uint32_t HandleOf(uint32_t index, uint32_t generation) { return generation * kEntries + index + 1; }

}  // namespace

uint32_t OwnerViewHandle(ViewContext* view) {
    if (!view) return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    uint32_t free = kEntries;
    for (uint32_t i = 0; i < kEntries; ++i) {
        if (g_entries[i].view == view) return HandleOf(i, g_entries[i].generation);
        if (!g_entries[i].view && free == kEntries) free = i;
    }
    if (free == kEntries) return 0;
    Entry& e = g_entries[free];
    e.generation = (e.generation + 1) % (UINT32_MAX / kEntries);
    e.view = view;
    return HandleOf(free, e.generation);
}

ViewContext* OwnerViewContext(uint32_t handle) {
    if (handle == 0) return nullptr;
    const uint32_t index = (handle - 1) % kEntries;
    const uint32_t generation = (handle - 1) / kEntries;
    std::lock_guard<std::mutex> hold(g_lock);
    const Entry& e = g_entries[index];
    return e.view && e.generation == generation ? const_cast<ViewContext*>(e.view) : nullptr;
}

void ForgetOwnerView(const ViewContext* view) {
    if (!view) return;
    std::lock_guard<std::mutex> hold(g_lock);
    for (Entry& e : g_entries)
        if (e.view == view) e.view = nullptr;
}

void SetRecordOwner(ViewContext* view) {
    if (view) view->record.ownerView = OwnerViewHandle(view);
}
