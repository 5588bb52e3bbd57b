/*
 * Turns the values typed into the properties dialogs into camera record fields, using plain
 * functions on records and C strings with no shared state. ApplyLensDefaults folds combo entry 102
 * into lens type 2 with both flips set, and LensEntryOf reads that back as 102, so the entry
 * survives a round trip. Both size functions use ReferenceWidthFor and lay the lens circle out
 * inside the 480-line reference.
 */
#include "config/record_rules.h"

#include <cstdint>
#include <cstring>

#include "core/view/base64.h"
#include "core/view/record_text.h"

const LensTypeEntry kLensTypeEntries[kLensTypeEntryCount] = {
    {2201, 1}, {2202, 2}, {2203, kReversedFisheyeEntry}, {2207, 8}, {2204, 3},
    {2205, 4}, {2206, 5}, {2302, 6},  {2305, 7},
};

int LensEntryOf(const CameraRecord& record) {
    // Only lens type 2 with both flips set maps back to 102. A single flip stays plain type 2.
    if (record.lensType == 2 && record.flipH && record.flipV) return kReversedFisheyeEntry;
    return record.lensType;
}

void ApplyLensDefaults(CameraRecord* r) {
    // The flips are cleared before the switch, so every type except 102 ends unflipped. Types with
    // no case keep their field of view and angle.
    r->flipH = 0;
    r->flipV = 0;
    switch (r->lensType) {
        case 3:
        case 4:
            r->fovHalf = 112;
            r->effectiveAngle = 70;
            break;
        case 5:
        case 6:
            r->fovHalf = 100;
            r->effectiveAngle = 55;
            break;
        case 7:
            r->fovHalf = 90;
            r->effectiveAngle = 70;
            break;
        case kReversedFisheyeEntry:
            r->lensType = 2;
            r->flipH = 1;
            r->flipV = 1;
            break;
        default:
            break;
    }
}

int NormalizeMacText(char* text) {
    if (!text) return 0;
    // Cutting first means a longer text is judged by its first 17 characters, so a 20-character
    // text still comes out grouped.
    text[17] = '\0';
    const size_t length = std::strlen(text);
    if (length == 12) {
        char paired[18];
        // For "0011223344AA", pair 5 lands at positions 15 and 16, and slot 17 takes the
        // terminator, so the 18-byte copy ends the string.
        for (int i = 0; i < 6; ++i) {
            paired[3 * i] = text[2 * i];
            paired[3 * i + 1] = text[2 * i + 1];
            paired[3 * i + 2] = i < 5 ? ':' : '\0';
        }
        std::memcpy(text, paired, sizeof paired);
        return 1;
    }
    if (length == 17) {
        // Positions 2, 5, 8, 11 and 14 become colons, whatever stood there.
        for (int i = 2; i < 17; i += 3) text[i] = ':';
        return 1;
    }
    return 0;
}

int CheckCameraName(const char* name) {
    if (!name) return 0;
    // Bytes are compared as unsigned, so values of 128 and above pass. An empty name also passes.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if (*p < 32 || std::strchr("<>:\"/\\|?*", *p)) return 0;
    }
    return 1;
}

bool IsPtzCameraType(int t) { return t == 131 || t == 198 || t == 199; }

VideoPortKind VideoPortKindOf(int t) {
    if (t == 110 || t == 111) return VideoPortKind::ActiStream;
    if (t == 33 || t == 160 || (t >= 250 && t <= 255) || (t >= 300 && t <= 303) || t == 340)
        return VideoPortKind::Rtsp;
    return VideoPortKind::None;
}

void PrepareVideoPort(CameraRecord* r, bool newRecord) {
    switch (VideoPortKindOf(r->cameraType)) {
        case VideoPortKind::ActiStream:
            // A new ACTi record takes 6002 even over a port already set. An RTSP record keeps any
            // positive port.
            if (r->videoPort <= 0 || newRecord) r->videoPort = 6002;
            break;
        case VideoPortKind::Rtsp:
            if (r->videoPort <= 0) r->videoPort = 554;
            break;
        case VideoPortKind::None:
            break;
    }
}

bool SetCredentialField(char (&field)[20], const char* text) {
    std::memset(field, 0, sizeof field);
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0) return true;
    // The length is checked before encoding, so a refused text leaves the field all zeros from the
    // memset.
    if (length > kCredentialTextMax) return false;
    EncodeBase64Text(text, length, field, sizeof field);
    return true;
}

bool PictureSizeAccepted(int w, int h) {
    return w >= kMinPictureSide && w <= kMaxPictureSide && h >= kMinPictureSide && h <= kMaxPictureSide;
}

int ReferenceWidthFor(int width, int height) {
    if (height <= 0) return 0;
    // Adding half the height rounds to nearest, and the 64-bit product keeps width * 480 from
    // overflowing int. For 1920x1080: (921600 + 540) / 1080 = 853.
    return static_cast<int>((int64_t{width} * 480 + height / 2) / height);
}

void ApplyNewConfiguration(CameraRecord* r, int width, int height, const char* name) {
    SetFieldText(r->location, name);
    SetFieldText(r->alias, name);
    r->sourceWidth = width;
    r->sourceHeight = height;
    r->referenceWidth = ReferenceWidthFor(width, height);
    r->referenceHeight = 480;
    r->outerRadius = 240;
    r->innerRadius = 60;
    r->centerX = 320;
    r->centerY = 240;
}

void ApplyPictureSize(CameraRecord* r, int width, int height) {
    if (r->sourceWidth == width && r->sourceHeight == height) return;
    r->sourceWidth = width;
    r->sourceHeight = height;
    r->referenceWidth = ReferenceWidthFor(width, height);
    r->referenceHeight = 480;
    r->outerRadius = r->referenceHeight / 2;
    r->innerRadius = r->referenceHeight / 8;
    // The centre follows the reference width, rounded down: 1920x1080 gives 853 / 2 = 426.
    r->centerX = r->referenceWidth / 2;
    r->centerY = r->referenceHeight / 2;
}
