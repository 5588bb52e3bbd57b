// CameraRecord: the 2984-byte description of one camera, shared byte for byte
// by "Config.ure" slots, picture and snapshot trailers, DVR file headers,
// ".cctv" files and view creation data. Little-endian, no header, no version.
// Bytes that no field names are zero in a new record and are carried
// unchanged: they are only ever copied as part of the whole block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 4)

// One sub-view preset: zoom (vertical angle of view; a fraction 0..1 in the
// legacy 180/90 tables), pan and tilt.
struct PresetSlot {
    uint8_t unused[8];
    double zoom;
    double pan;
    double tilt;
};
static_assert(sizeof(PresetSlot) == 32);

// Saved parameter set of one 180/90-degree lens model.
struct LensModelParams {
    double fovHalfOrDistance;  // half field of view; viewing distance for model 6
    double verticalAngle;
    double horizontalAngle;
    double offset;
};
static_assert(sizeof(LensModelParams) == 32);

// Windows SYSTEMTIME, spelled out so the layout needs no windows.h.
struct RecordTime {
    uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
static_assert(sizeof(RecordTime) == 16);

struct CameraRecord {
    int32_t cameraType;             // 0
    uint8_t unnamed4[4];
    char host[40];                  // 8
    int32_t frameDelay;             // 48
    int32_t httpPort;               // 52
    char user[20];                  // 56, Base64
    int32_t videoPort;              // 76
    uint8_t unnamed80[12];
    char password[20];              // 92, Base64
    uint8_t unnamed112[16];
    PresetSlot presets360[6];       // 128
    PresetSlot presets180[5];       // 320
    PresetSlot presets90[5];        // 480
    char alias[80];                 // 640
    char location[80];              // 720
    uint8_t annotationTail[80];     // 800: annotation text runs on from location
    uint8_t unnamed880[284];
    char macText[40];               // 1164, Base64 of "xx:xx:xx:xx:xx:xx"
    uint8_t unnamed1204[148];
    float wideTilt;                 // 1352
    float wideZoom;                 // 1356
    uint8_t unnamed1360[4];
    int32_t lensModel;              // 1364
    int32_t outputProjection;       // 1368
    int32_t colorBalanceOn;         // 1372
    int32_t colorBalance[5];        // 1376
    uint8_t unnamed1396[8];
    int32_t maskZoneFlags;          // 1404
    uint8_t unnamed1408[4];
    int32_t pictureFile;            // 1412
    uint8_t unnamed1416[88];
    int32_t motionRecording;        // 1504
    int32_t motionSensitivity;      // 1508
    uint8_t unnamed1512[12];
    int32_t wideMode;               // 1524
    int32_t autoPanSpeed;           // 1528
    uint8_t unnamed1532[284];
    int32_t eventOn;                // 1816
    char eventLibrary[32];          // 1820
    char eventFunction[32];         // 1852
    uint8_t unnamed1884[8];
    int32_t wideAnglePresets;       // 1892
    uint8_t unnamed1896[8];
    float rotation;                 // 1904, radians
    uint8_t unnamed1908[4];
    int32_t viewMode360;            // 1912
    uint8_t unnamed1916[4];
    double effectiveAngle;          // 1920
    double upperAngle;              // 1928
    double lowerAngle;              // 1936
    uint8_t unnamed1944[4];
    int32_t centerX;                // 1948
    int32_t centerY;                // 1952
    uint8_t unnamed1956[4];
    double fovHalf;                 // 1960
    int32_t lensType;               // 1968
    int32_t outerRadius;            // 1972
    int32_t innerRadius;            // 1976
    uint8_t unnamed1980[4];
    int32_t referenceWidth;         // 1984
    int32_t referenceHeight;        // 1988
    int32_t sourceWidth;            // 1992
    int32_t sourceHeight;           // 1996
    int32_t cameraId;               // 2000
    uint8_t unnamed2004[4];
    int32_t flipH;                  // 2008
    int32_t flipV;                  // 2012
    uint32_t ownerView;             // 2016: handle of the owning view, never an address
    char recordTag[10];             // 2020
    uint8_t unnamed2030[18];
    double limits180[4];            // 2048
    double limits90[4];             // 2080
    double standardLatitude180;     // 2112
    double offset180;               // 2120
    double verticalAngle180;        // 2128
    double standardLatitude90;      // 2136
    double offset90;                // 2144
    double verticalAngle90;         // 2152
    double perspectiveDistance;     // 2160
    double horizontalAngle180;      // 2168
    double horizontalAngle90;       // 2176
    uint8_t maskCells[128];         // 2184: 32x32 cells, bit j of byte i = cell 8i+j
    uint8_t unnamed2312[176];
    PresetSlot widePresets[5];      // 2488
    LensModelParams lensModelParams[7];  // 2648
    uint8_t unnamed2872[60];
    float rayCurve[4];              // 2932
    int32_t rayCurveOn;             // 2948
    RecordTime snapshotTime;        // 2952
    uint8_t unnamed2968[16];
};

#pragma pack(pop)

constexpr size_t kCameraRecordSize = 2984;
static_assert(sizeof(CameraRecord) == kCameraRecordSize);
#define ZENTRI_RECORD_AT(field, off) static_assert(offsetof(CameraRecord, field) == (off), #field)
ZENTRI_RECORD_AT(host, 8);
ZENTRI_RECORD_AT(frameDelay, 48);
ZENTRI_RECORD_AT(httpPort, 52);
ZENTRI_RECORD_AT(user, 56);
ZENTRI_RECORD_AT(videoPort, 76);
ZENTRI_RECORD_AT(password, 92);
ZENTRI_RECORD_AT(presets360, 128);
ZENTRI_RECORD_AT(presets180, 320);
ZENTRI_RECORD_AT(presets90, 480);
ZENTRI_RECORD_AT(alias, 640);
ZENTRI_RECORD_AT(location, 720);
ZENTRI_RECORD_AT(annotationTail, 800);
ZENTRI_RECORD_AT(macText, 1164);
ZENTRI_RECORD_AT(wideTilt, 1352);
ZENTRI_RECORD_AT(wideZoom, 1356);
ZENTRI_RECORD_AT(lensModel, 1364);
ZENTRI_RECORD_AT(outputProjection, 1368);
ZENTRI_RECORD_AT(colorBalanceOn, 1372);
ZENTRI_RECORD_AT(colorBalance, 1376);
ZENTRI_RECORD_AT(maskZoneFlags, 1404);
ZENTRI_RECORD_AT(pictureFile, 1412);
ZENTRI_RECORD_AT(motionRecording, 1504);
ZENTRI_RECORD_AT(motionSensitivity, 1508);
ZENTRI_RECORD_AT(wideMode, 1524);
ZENTRI_RECORD_AT(autoPanSpeed, 1528);
ZENTRI_RECORD_AT(eventOn, 1816);
ZENTRI_RECORD_AT(eventLibrary, 1820);
ZENTRI_RECORD_AT(eventFunction, 1852);
ZENTRI_RECORD_AT(wideAnglePresets, 1892);
ZENTRI_RECORD_AT(rotation, 1904);
ZENTRI_RECORD_AT(viewMode360, 1912);
ZENTRI_RECORD_AT(effectiveAngle, 1920);
ZENTRI_RECORD_AT(upperAngle, 1928);
ZENTRI_RECORD_AT(lowerAngle, 1936);
ZENTRI_RECORD_AT(centerX, 1948);
ZENTRI_RECORD_AT(centerY, 1952);
ZENTRI_RECORD_AT(fovHalf, 1960);
ZENTRI_RECORD_AT(lensType, 1968);
ZENTRI_RECORD_AT(outerRadius, 1972);
ZENTRI_RECORD_AT(innerRadius, 1976);
ZENTRI_RECORD_AT(referenceWidth, 1984);
ZENTRI_RECORD_AT(referenceHeight, 1988);
ZENTRI_RECORD_AT(sourceWidth, 1992);
ZENTRI_RECORD_AT(sourceHeight, 1996);
ZENTRI_RECORD_AT(cameraId, 2000);
ZENTRI_RECORD_AT(flipH, 2008);
ZENTRI_RECORD_AT(flipV, 2012);
ZENTRI_RECORD_AT(ownerView, 2016);
ZENTRI_RECORD_AT(recordTag, 2020);
ZENTRI_RECORD_AT(limits180, 2048);
ZENTRI_RECORD_AT(limits90, 2080);
ZENTRI_RECORD_AT(standardLatitude180, 2112);
ZENTRI_RECORD_AT(offset180, 2120);
ZENTRI_RECORD_AT(verticalAngle180, 2128);
ZENTRI_RECORD_AT(standardLatitude90, 2136);
ZENTRI_RECORD_AT(offset90, 2144);
ZENTRI_RECORD_AT(verticalAngle90, 2152);
ZENTRI_RECORD_AT(perspectiveDistance, 2160);
ZENTRI_RECORD_AT(horizontalAngle180, 2168);
ZENTRI_RECORD_AT(horizontalAngle90, 2176);
ZENTRI_RECORD_AT(maskCells, 2184);
ZENTRI_RECORD_AT(widePresets, 2488);
ZENTRI_RECORD_AT(lensModelParams, 2648);
ZENTRI_RECORD_AT(rayCurve, 2932);
ZENTRI_RECORD_AT(rayCurveOn, 2948);
ZENTRI_RECORD_AT(snapshotTime, 2952);
#undef ZENTRI_RECORD_AT

// A record as it goes into a file (pictures, recordings): the account is
// never stored, so `user` and `password` are zeroed.
inline void ClearRecordCredentials(CameraRecord* record) {
    std::memset(record->user, 0, sizeof record->user);
    std::memset(record->password, 0, sizeof record->password);
}
