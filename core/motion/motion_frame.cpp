/*
 * Builds a view's motion detector, keeps its per-camera mask file in a Temp folder beside the core
 * library, and runs detection or mask shading on locked 24-bit DIBs. CreateMotionDetector corrects
 * the record's sensitivity and then calls LoadMotionMask, which resolves the file through
 * MotionMaskPath and parses it into a grid the detector owns. WriteMotionMaskFile and
 * DeleteMotionMaskFile use the same path, so a written file is the one read on the next load.
 */
#include "core/motion/motion_frame.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/motion/mask_cells.h"
#include "core/motion/motion_mask_file.h"
#include "core/picture/dib_blocks.h"
#include "core/picture/file_bytes.h"
#include "core/startup/core_state.h"
#include "core/startup/module_folder.h"
#include "core/storage/whole_file.h"

namespace {

constexpr char kMaskFolder[] = "Temp";

// Resolves "Temp" against the module folder through ModuleFilePath; false when that path does not
// fit in out.
bool MaskFolderPath(char* out, size_t outSize) { return ModuleFilePath(kMaskFolder, out, outSize); }

}  // namespace

MotionDetector* CreateMotionDetector(ViewContext* view) {
    if (!view) return nullptr;
    CameraRecord* record = &view->record;
    // An out-of-range sensitivity is written back into the record itself, so the record and the
    // new detector hold the same value.
    if (record->motionSensitivity < kMinMotionSensitivity || record->motionSensitivity > kMaxMotionSensitivity)
        record->motionSensitivity = kDefaultMotionSensitivity;
    auto* detector = new (std::nothrow) MotionDetector(view, record);
    if (!detector) return nullptr;
    detector->sensitivity = record->motionSensitivity;
    // The mask is read here, so detection on the very first frame already honours it.
    LoadMotionMask(detector);
    return detector;
}

bool MotionMaskPath(const CameraRecord& record, char* out, size_t outSize) {
    char name[64];
    char folder[MAX_PATH];
    if (!MotionMaskFileName(record, name, sizeof name) || !MaskFolderPath(folder, sizeof folder)) return false;
    const int n = std::snprintf(out, outSize, "%s\\%s", folder, name);
    // snprintf returns a negative value on error and the full length it wanted when it truncates.
    // With outSize 10, n of 10 means the last character was cut, so only n below outSize counts as
    // a whole path.
    return n > 0 && static_cast<size_t>(n) < outSize;
}

void LoadMotionMask(MotionDetector* detector) {
    if (!detector) return;
    // Dropped before any check, so every early return below leaves the detector with no mask
    // rather than a stale one.
    detector->DropMask();
    if (!detector->record) return;
    char path[MAX_PATH];
    if (!MotionMaskPath(*detector->record, path, sizeof path)) return;
    FileBytes file;
    if (!file.Read(path, kMotionMaskMaxFileSize)) return;
    MotionMaskFileHeader header;
    const uint8_t* cells = nullptr;
    if (!ParseMotionMaskFile(file.data(), file.size(), detector->record->cameraType, &header, &cells)) return;
    // Multiplied in size_t so a large grid cannot overflow int arithmetic.
    const size_t count = static_cast<size_t>(header.columns) * static_cast<size_t>(header.rows);
    std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[count]);
    if (!mask) return;
    std::memcpy(mask.get(), cells, count);
    // The copied cells are moved into the detector, which owns them from here on.
    detector->SetMask(std::move(mask), header.columns, header.rows, header.width, header.height, header.cameraType);
}

bool WriteMotionMaskFile(const CameraRecord& record, int width, int height, const uint8_t* cells, DWORD* error) {
    DWORD ignored = 0;
    DWORD& said = error ? *error : ignored;
    char path[MAX_PATH];
    char folder[MAX_PATH];
    // A missing cell grid or a path that cannot be built is reported as ERROR_INVALID_NAME,
    // without touching the disk.
    if (!cells || !MotionMaskPath(record, path, sizeof path) || !MaskFolderPath(folder, sizeof folder)) {
        said = ERROR_INVALID_NAME;
        return false;
    }
    CreateDirectoryA(folder, nullptr);  // an existing folder is fine; one that cannot be made fails the write
    const std::vector<uint8_t> bytes = BuildMotionMaskFile(MotionMaskHeaderFor(record.cameraType, width, height), cells);
    // ReplaceWholeFile returns 0 on success, so that value becomes both the reported error and the
    // result.
    said = ReplaceWholeFile(path, bytes.data(), bytes.size());
    return said == 0;
}

bool DeleteMotionMaskFile(const CameraRecord& record, DWORD* error) {
    DWORD ignored = 0;
    DWORD& said = error ? *error : ignored;
    said = 0;
    char path[MAX_PATH];
    // A record without a mask path has no file to remove, so it counts as success, as does a
    // successful delete.
    if (!MotionMaskPath(record, path, sizeof path) || DeleteFileA(path)) return true;
    said = GetLastError();
    // A file or folder that is already gone is not an error.
    if (said == ERROR_FILE_NOT_FOUND || said == ERROR_PATH_NOT_FOUND) said = 0;
    return said == 0;
}

int DetectMotion(MotionDetector* detector, DibHandle frame) {
    if (!detector) return kMotionNone;
    // Reset before every early return, so the size flags that DetectViewMotion reads never carry
    // over from an earlier frame.
    detector->motionFlag = kMotionNone;
    detector->sizeRefused = false;
    detector->sizeOff = false;
    if (!frame) return kMotionNone;
    LockedDib locked(frame);
    if (!locked.valid() || locked.layout().bitsPerPixel != 24) return kMotionNone;
    const DibLayout& layout = locked.layout();
    // The last argument asks DetectFrame to draw the changed regions into the frame only while
    // gfMotionBlock is 1.
    return detector->DetectFrame(locked.rows(), layout.width, layout.height, layout.stride, gfMotionBlock == 1);
}

int ShadeMaskedBlocks(DibHandle target, DibHandle source, const uint8_t* cells, int columns, int rows) {
    LockedDib in(source);
    LockedDib out(target);
    if (!in.valid() || !out.valid() || !cells) return 0;
    const DibLayout& a = in.layout();
    const DibLayout& b = out.layout();
    if (a.bitsPerPixel != 24 || b.bitsPerPixel != 24 || a.width != b.width || a.height != b.height) return 0;
    // The grid must have exactly MotionBlockCount cells per axis for this picture. Otherwise
    // nothing is written into target.
    if (columns != MotionBlockCount(a.width) || rows != MotionBlockCount(a.height)) return 0;
    ShadeMaskedRows(in.rows(), out.rows(), a.width, a.height, a.stride, cells, columns, rows);
    return 1;
}
