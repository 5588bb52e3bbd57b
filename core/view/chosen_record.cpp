#include "core/view/chosen_record.h"

#include "core/view/view_context.h"

namespace {

// Scopes live on the window's thread only, and nest a few deep at most
// (the correction command around the correction dialog).
constexpr int kMaxScopes = 8;

struct Chosen {
    const ViewContext* view = nullptr;
    bool haveMode = false;
    int32_t viewMode360 = 0;
    bool haveRecord = false;
    CameraRecord record{};
};

Chosen g_chosen[kMaxScopes];
int g_chosenCount = 0;

}  // namespace

ChosenRecordScope::ChosenRecordScope(const ViewContext* view) {
    // Deeper than any dialog nests: the view's own record is stored, as
    // before there were scopes.
    if (!view || g_chosenCount >= kMaxScopes) return;
    slot_ = g_chosenCount++;
    g_chosen[slot_] = Chosen{};
    g_chosen[slot_].view = view;
}

ChosenRecordScope::~ChosenRecordScope() {
    // Scopes live on the stack of one thread: they end in the reverse
    // order of their start.
    if (slot_ >= 0) g_chosenCount = slot_;
}

void ChosenRecordScope::KeepViewMode(int32_t viewMode360) {
    if (slot_ < 0) return;
    g_chosen[slot_].haveMode = true;
    g_chosen[slot_].viewMode360 = viewMode360;
}

void ChosenRecordScope::KeepRecord(const CameraRecord& record) {
    if (slot_ < 0) return;
    g_chosen[slot_].haveRecord = true;
    g_chosen[slot_].record = record;
}

void ChosenRecordScope::Settle() {
    if (slot_ >= 0) g_chosen[slot_].haveRecord = false;
}

CameraRecord RecordToStore(const ViewContext* view) {
    CameraRecord record = view->record;
    // The record as the innermost open edit's Cancel leaves it, then the
    // view mode of the outermost scope that keeps one: the operator's.
    for (int i = g_chosenCount - 1; i >= 0; --i)
        if (g_chosen[i].view == view && g_chosen[i].haveRecord) {
            record = g_chosen[i].record;
            break;
        }
    for (int i = g_chosenCount - 1; i >= 0; --i)
        if (g_chosen[i].view == view && g_chosen[i].haveMode) record.viewMode360 = g_chosen[i].viewMode360;
    return record;
}
