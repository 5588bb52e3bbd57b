// What a view's record is stored as while a dialog has it open. The lens
// correction shows its view in a mode of its own and edits the record
// before OK; whatever writes the store meanwhile (the end of the Windows
// session, which runs the exit from inside the dialog's loop) writes what
// the operator chose: the record as that dialog's Cancel leaves it, in the
// view mode the operator had before the dialog.
#pragma once

#include <cstdint>

#include "core/view/camera_record.h"

struct ViewContext;

// Held on the window's thread for the time a dialog has the view's record;
// scopes nest, the outer one being the operator's own choice.
class ChosenRecordScope {
public:
    explicit ChosenRecordScope(const ViewContext* view);
    ~ChosenRecordScope();
    ChosenRecordScope(const ChosenRecordScope&) = delete;
    ChosenRecordScope& operator=(const ChosenRecordScope&) = delete;

    // The view is shown in a mode of the dialog's own: stored records keep
    // the operator's.
    void KeepViewMode(int32_t viewMode360);
    // The record is edited until OK: this one is stored until Settle.
    void KeepRecord(const CameraRecord& record);
    // OK: the view's own record is the operator's choice now.
    void Settle();

private:
    int slot_ = -1;
};

// The record to store for the view: its own, or what the open dialogs say
// the operator chose.
CameraRecord RecordToStore(const ViewContext* view);
