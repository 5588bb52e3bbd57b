// The view-mode and lens-type commands of the snapshot and picture windows
// as changes of a record: which field and value a command sets and what
// else the window rebuilds for it. No windows here.
#pragma once

#include "core/view/camera_record.h"

// What a view-mode command rebuilds beyond the maps.
enum class SnapModeWork {
    MapsOnly,        // mark the maps for rebuilding
    LensGeometry,    // also the lens geometry and the source size
    NewEngine,       // a new engine and the presets of all six sub-views
    FirstSubView,    // select sub-view 0, refresh and reload sub-view 3
};

struct SnapViewModeCommand {
    int command;
    bool wide;       // sets wideMode (180/90-degree lenses), else viewMode360
    int value;
    SnapModeWork work;
};

// The command's entry, or null when it is no view-mode command.
const SnapViewModeCommand* FindSnapViewModeCommand(int command);

struct SnapLensCommand {
    int command;
    int lensType;
    int flips;             // flipH and flipV, or -1 to keep them
    double fovHalf;
    double effectiveAngle; // or -1 to keep it
    bool reapply;          // applied again when the record already has the type
};

const SnapLensCommand* FindSnapLensCommand(int command);

// Sets the record's lens fields for the command. False, the record
// untouched, when the record already has the lens type and the command is
// not applied again.
bool ApplySnapLensCommand(const SnapLensCommand& command, CameraRecord* record);

// The lens-type command that stands for the record's lens (its menu item is
// greyed), or 0 when none does.
int CurrentSnapLensCommand(const CameraRecord& record);

// Every lens-type command, in menu order; count in *count.
const SnapLensCommand* SnapLensCommands(int* count);
