// The camera makers and the model catalogue from which a new camera starts:
// a model gives the camera type code (how the core talks to the camera),
// its ports and its picture size, and from that size the lens circle of a
// new record is laid out. Plain data and the small routines over it; no
// windows.h, so the tables can be checked anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/view/camera_record.h"

// One maker. The key is what catalogue rows name; the logo is a bitmap of
// this library's own resources, loaded when the model picker opens (null in
// the table and for makers without a bitmap).
struct CameraBrand {
    int32_t key;                // -1 ends the table
    char bitmapName[20];
    char16_t displayName[80];   // drawn in the brand list
    char16_t webAddress[60];    // opened by the picker's web-page button
    void* logo;                 // HBITMAP
};

// One catalogue row. Hosts read the table through GetConfiguredCamera, so
// the layout is part of the library's interface.
struct CameraModel {
    int32_t brandKey;
    const char16_t* description;  // short text naming the models covered, or null
    char16_t name[80];            // shown in the model list; empty ends the table
    char16_t secondName[80];      // a longer name, for hosts
    int32_t index;                // the row's own number, written when the picker opens
    int32_t typeCode;
    int32_t httpPort;
    int32_t videoPort;
    int32_t thirdPort;
    int32_t sourceWidth;
    int32_t sourceHeight;
    int32_t referenceWidth;       // the picture scaled to 480 lines
    int32_t referenceHeight;
    int32_t reserved[3];          // 1, 0, 0 in every row; read by nothing
};
static_assert(offsetof(CameraBrand, logo) == 304 && sizeof(CameraBrand) == 304 + sizeof(void*));
static_assert(offsetof(CameraModel, name) == 2 * sizeof(void*));
static_assert(offsetof(CameraModel, index) == 2 * sizeof(void*) + 320);
static_assert(sizeof(CameraModel) == 2 * sizeof(void*) + 320 + 12 * 4);

constexpr int kCameraBrandCount = 30;   // keys 0..29; the table holds one more, the terminator
constexpr int kCameraModelCount = 112;  // the table holds one more, the terminator
constexpr int kAllBrandsKey = 0;        // the program's own maker: lists every model

// Both tables are static data of the library; the picker writes the rows'
// index fields, brand 0's display name and the logos.
extern CameraBrand g_cameraBrands[kCameraBrandCount + 1];
extern CameraModel g_cameraModels[kCameraModelCount + 1];

// The entries of the picker's brand list: the list text and the brand it
// stands for. The list sorts its texts itself.
struct BrandListEntry {
    const char16_t* text;
    int32_t brandKey;
};
constexpr int kBrandListEntryCount = 22;
extern const BrandListEntry kBrandListEntries[kBrandListEntryCount];

// The brand entry of a key, or null.
CameraBrand* FindCameraBrand(int key);

// Writes every row's own number into its index field; returns the row count.
int NumberCameraModels();

// Rows of a brand in catalogue order (every row for kAllBrandsKey). Calls
// visit(row) for each; returns how many matched.
template <typename Visit>
int ForEachModelOfBrand(int brandKey, Visit visit) {
    int n = 0;
    for (CameraModel* m = g_cameraModels; m->name[0] != u'\0'; ++m) {
        if (brandKey != kAllBrandsKey && m->brandKey != brandKey) continue;
        visit(m);
        ++n;
    }
    return n;
}

// The names a new camera of a type code starts with.
struct DefaultModelName {
    int32_t typeCode;
    const char* alias;
    const char* location;  // null: the same as the alias
};
const DefaultModelName* FindDefaultModelName(int typeCode);

// Sets cameraType to the type code and, for a type code that has default
// names, alias and location to them; other type codes leave both texts.
void SetDefaultModelNames(CameraRecord* record, int typeCode);

// Lays a new record out for a catalogue row: picture sizes and the lens
// circle in reference pixels (outer radius half the reference
// height, inner radius an eighth, centre in the middle). The HTTP port is
// the row's only when takePort is set.
void ApplyCatalogueRow(CameraRecord* record, const CameraModel& model, bool takePort);
