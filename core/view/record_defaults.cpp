/*
 * Fills camera records with their default settings, kept in static buffers. DefaultCameraRecord
 * writes the shared g_template, then copies it into its own result with placeholder names and the
 * wide presentation. CreateConfigure copies the template as the last DefaultCameraRecord call left
 * it and applies the three PTZ presentations in order. It then fills in the source size and the
 * geometry. Each returned pointer addresses a static record that the next call of the same
 * function overwrites; nothing here locks them.
 */
#include "core/view/record_defaults.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/startup/caller_id.h"
#include "core/view/record_text.h"

namespace {

// The picture utility opens 180-degree pictures by default.

// Filled by DefaultCameraRecord; CreateConfigure starts from it as that
// call left it (all zeros before the first call).
CameraRecord g_template;
// Separate buffers, so a CreateConfigure call does not overwrite a record returned by
// DefaultCameraRecord, and the reverse.
CameraRecord g_defaultResult;
CameraRecord g_configureResult;

// Read on every call: the tests give lens type 2 for caller ids 0 to 16 and 8 for id 128.
int DefaultLensType() { return DefaultLensTypeFor(GetCallerId()); }

void SetPreset(PresetSlot& slot, double zoom, double pan, double tilt) {
    slot.zoom = zoom;
    slot.pan = pan;
    slot.tilt = tilt;
}

// Stored in the order given; the 180 and 90 sets hold the same numbers with their two pairs
// swapped.
void SetLimits(double (&limits)[4], double a, double b, double c, double d) {
    limits[0] = a;
    limits[1] = b;
    limits[2] = c;
    limits[3] = d;
}

}  // namespace

CameraRecord* DefaultCameraRecord() {
    CameraRecord& t = g_template;
    t.httpPort = 80;
    SetFieldText(t.host, kDefaultCameraHost);
    t.upperAngle = 0;
    t.lowerAngle = -90;
    t.lensType = DefaultLensType();
    SetLimits(t.limits90, 90, -90, 125, -125);
    SetLimits(t.limits180, 125, -125, 90, -90);
    t.fovHalf = 90;
    t.effectiveAngle = 60;
    t.autoPanSpeed = 3;
    t.videoPort = 554;
    t.perspectiveDistance = 10;
    t.lensModel = 2;
    t.flipV = 0;
    t.flipH = 0;
    t.outputProjection = 1;

    // The placeholder names go only on the copy, so g_template, and every CreateConfigure result
    // built from it, starts without them.
    g_defaultResult = t;
    SetFieldText(g_defaultResult.alias, "Unknown Camera");
    SetFieldText(g_defaultResult.location, "Unknown - Camera");
    return DefaultWidePresentation(&g_defaultResult);
}

CameraRecord* DefaultWidePresentation(CameraRecord* r) {
    r->wideAnglePresets = 1;
    // Only lens type 9 takes the smaller vertical angles; every other type, 8 included, takes the
    // larger ones. The sixth set is the only one whose horizontal angle is under 180.
    const bool ninety = r->lensType == 9;
    // half field of view (model 6: viewing distance), vertical, horizontal, offset
    const LensModelParams sets[7] = {
        {90, ninety ? 110.0 : 135.0, 180, 0},
        {90, ninety ? 120.0 : 140.0, 180, 0},
        {90, ninety ? 120.0 : 140.0, 180, 0},
        {90, ninety ? 120.0 : 140.0, 180, 0},
        {90, ninety ? 90.0 : 140.0, 180, 0},
        {48, ninety ? 75.0 : 70.0, ninety ? 96.0 : 80.0, 0},
        {30, ninety ? 125.0 : 145.0, 180, 0},
    };
    for (int i = 0; i < 7; ++i) r->lensModelParams[i] = sets[i];
    return r;
}

CameraRecord* DefaultPTZPresentation1(CameraRecord* r) {
    r->autoPanSpeed = 3;
    const double pans360[6] = {0, -120, 120, 90, 180, 45};
    for (int i = 0; i < 6; ++i) {
        r->presets360[i].zoom = 90;
        r->presets360[i].pan = pans360[i];
        if (i < 5) r->presets360[i].tilt = -30;  // slot 5 keeps its tilt
    }
    const double legacyZoom[5] = {0.7, 0.7, 0.7, 0.7, 0.5};
    const double legacyPan[5] = {0.3, 0.5, 0.7, 0.8, 0.8};
    const double legacyTilt[5] = {0, 0, 0, 0, 0.3};
    const double widePan[5] = {0, -120, 120, 90, 0};
    for (int i = 0; i < 5; ++i) {
        SetPreset(r->presets180[i], legacyZoom[i], legacyPan[i], legacyTilt[i]);
        SetPreset(r->presets90[i], legacyZoom[i], legacyPan[i], legacyTilt[i]);
        SetPreset(r->widePresets[i], 80, widePan[i], -30);
    }
    r->perspectiveDistance = 10;
    r->lensType = DefaultLensType();
    r->viewMode360 = 0;
    r->lensModel = 2;
    r->flipV = 0;
    r->flipH = 0;
    r->outputProjection = 1;
    return DefaultWidePresentation(r);
}

CameraRecord* DefaultPTZPresentation2(CameraRecord* r) {
    const double zoom[5] = {0.6, 0.6, 0.6, 0.7, 0.7};
    const double pan[5] = {45, 45, -45, -45, -45};
    const double tilt[5] = {-45, 45, -45, 45, 45};
    for (int i = 0; i < 5; ++i) SetPreset(r->presets180[i], zoom[i], pan[i], tilt[i]);
    SetLimits(r->limits180, 125, -125, 90, -90);
    return r;
}

CameraRecord* DefaultPTZPresentation3(CameraRecord* r) {
    const double zoom[5] = {0.5, 0.5, 0.5, 0.6, 0.6};
    const double pan[5] = {45, 45, -45, 0, 0};
    const double tilt[5] = {-45, 45, -45, 0, 0};
    for (int i = 0; i < 5; ++i) SetPreset(r->presets90[i], zoom[i], pan[i], tilt[i]);
    SetLimits(r->limits90, 90, -90, 125, -125);
    return r;
}

extern "C" CameraRecord* __stdcall CreateConfigure(int lensType, int width, int height, const char* name) {
    CameraRecord& r = g_configureResult;
    r = g_template;
    // Presentation 1 must come first: it sets the legacy 180 and 90 presets that 2 and 3 then
    // overwrite. It also resets lensType from the caller id, and the argument replaces that at the
    // end.
    DefaultPTZPresentation1(&r);
    DefaultPTZPresentation2(&r);
    DefaultPTZPresentation3(&r);
    r.flipV = 0;
    r.flipH = 0;
    if (name) {
        char cut[61];
        std::snprintf(cut, sizeof cut, "%s", name);  // at most 60 characters
        // The numbers may be long; the text is cut to the field, never past it.
        std::snprintf(r.location, sizeof r.location, "%s_%d_%d", cut, width, height);
        SetFieldText(r.alias, r.location);
    }
    r.sourceWidth = width;
    r.sourceHeight = height;
    // A zero height has no aspect; 0 is the "not measured" value that the
    // correction dialog reads as 640.
    const int64_t reference = height != 0 ? int64_t{width} * 480 / height : 0;
    // Clamped to the 32-bit range: a width of 10000000 with height 1 gives 4800000000, stored as
    // INT32_MAX.
    r.referenceWidth = reference > INT32_MAX ? INT32_MAX : reference < INT32_MIN ? INT32_MIN : static_cast<int32_t>(reference);
    r.referenceHeight = 480;
    r.centerX = 320;
    r.centerY = 240;
    r.outerRadius = 240;
    r.innerRadius = 60;
    r.lensType = lensType;
    return &r;
}
