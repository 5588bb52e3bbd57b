/*
 * Maps view-mode and lens-type menu command ids to constant table entries and applies a lens entry
 * to a record. Lookups scan the tables linearly and return null for an unknown id.
 * CurrentSnapLensCommand goes the other way, from a record's lens back to the one menu command
 * that stands for it.
 */
#include "core/picture/snap_commands.h"

#include "resources/zentri360/zentri360_ids.h"

namespace {

// Entries that are not wide set viewMode360 to value, wide ones wideMode; a lookup returns the
// first entry with a matching id.
const SnapViewModeCommand kViewModes[] = {
    {Z360_ID_SHOW_SOURCE, false, 5, SnapModeWork::MapsOnly},
    {Z360_ID_VIEW_4PTZ, false, 1, SnapModeWork::FirstSubView},
    {Z360_ID_VIEW_PANO_1PTZ, false, 2, SnapModeWork::LensGeometry},
    {Z360_ID_VIEW_SOURCE_3PTZ, false, 3, SnapModeWork::FirstSubView},
    {Z360_ID_VIEW_PANO_2PTZ, false, 4, SnapModeWork::LensGeometry},
    {Z360_ID_VIEW_PANO, false, 6, SnapModeWork::MapsOnly},
    {Z360_ID_VIEW_1PTZ, false, 7, SnapModeWork::NewEngine},
    {Z360_ID_VIEW_PANO_4PTZ, false, 8, SnapModeWork::LensGeometry},
    {Z360_ID_VIEW_PANO_6PTZ, false, 9, SnapModeWork::LensGeometry},
    {Z360_ID_VIEW_6PTZ, false, 10, SnapModeWork::LensGeometry},
    {Z360_ID_WIDE_PANO_3PTZ, true, 0, SnapModeWork::MapsOnly},
    {Z360_ID_WIDE_PANO, true, 1, SnapModeWork::MapsOnly},
    {Z360_ID_WIDE_4PTZ, true, 2, SnapModeWork::MapsOnly},
    {Z360_ID_WIDE_SOURCE, true, 3, SnapModeWork::MapsOnly},
    {Z360_ID_WIDE_1PTZ, true, 4, SnapModeWork::MapsOnly},
    {Z360_ID_WIDE_PANO_2PTZ, true, 5, SnapModeWork::MapsOnly},
    {Z360_ID_WIDE_SOURCE_3PTZ, true, 6, SnapModeWork::MapsOnly},
};

// In the order of the "Lens Type" menu's items.
const SnapLensCommand kLensTypes[] = {
    {Z360_ID_LENS_FISHEYE, 2, 0, 90, -1, true},
    {Z360_ID_LENS_FISHEYE_REV, 2, 1, 90, -1, true},
    {Z360_ID_LENS_CONCAVE, 3, 0, 112, 70, false},
    {Z360_ID_LENS_CONVEX, 4, 0, 112, 70, false},
    {Z360_ID_LENS_ANNULAR, 5, 0, 112, 60, false},
    {Z360_ID_LENS_ANNULAR_REV, 6, 0, 112, 60, false},
    {Z360_ID_LENS_FISHEYE_RING, 7, 0, 90, 65, true},
    {Z360_ID_LENS_180, 8, -1, 90, -1, false},
};

}  // namespace

const SnapViewModeCommand* FindSnapViewModeCommand(int command) {
    for (const SnapViewModeCommand& c : kViewModes)
        if (c.command == command) return &c;
    return nullptr;
}

const SnapLensCommand* FindSnapLensCommand(int command) {
    for (const SnapLensCommand& c : kLensTypes)
        if (c.command == command) return &c;
    return nullptr;
}

bool ApplySnapLensCommand(const SnapLensCommand& command, CameraRecord* record) {
    if (!record) return false;
    // A lens already set is applied again only with reapply; both fisheye entries share lensType 2
    // and have it, so switching between them still changes the flips.
    if (record->lensType == command.lensType && !command.reapply) return false;
    record->lensType = command.lensType;
    if (command.flips >= 0) {
        record->flipH = command.flips;
        record->flipV = command.flips;
    }
    // fovHalf is written by every entry, flips and effectiveAngle only when not -1: the concave
    // entry sets lens 3, flips 0, fovHalf 112 and effectiveAngle 70.
    record->fovHalf = command.fovHalf;
    if (command.effectiveAngle >= 0) record->effectiveAngle = command.effectiveAngle;
    return true;
}

int CurrentSnapLensCommand(const CameraRecord& record) {
    // Lens 2 has two menu items told apart by their flips, so mixed flips match neither and give
    // 0.
    if (record.lensType == 2) {
        if (record.flipH == 0 && record.flipV == 0) return Z360_ID_LENS_FISHEYE;
        if (record.flipH == 1 && record.flipV == 1) return Z360_ID_LENS_FISHEYE_REV;
        return 0;
    }
    for (const SnapLensCommand& c : kLensTypes)
        if (c.lensType == record.lensType && c.lensType != 2) return c.command;
    return 0;
}

const SnapLensCommand* SnapLensCommands(int* count) {
    if (count) *count = static_cast<int>(sizeof kLensTypes / sizeof kLensTypes[0]);
    return kLensTypes;
}
