// Test-only: a camera store ("Config.ure") written from records, one slot
// each, as the configuration library leaves it.
#pragma once

#include <string>
#include <vector>

#include "core/view/camera_record.h"
#include "core/view/camera_store.h"
#include "tests/support/temp_folder.h"

namespace zentri_test {

inline bool WriteCameraStore(const std::string& path, const std::vector<CameraRecord>& records) {
    std::vector<unsigned char> bytes;
    for (const CameraRecord& r : records) {
        StoreSlot slot{};
        slot.record = r;
        const auto* p = reinterpret_cast<const unsigned char*>(&slot);
        bytes.insert(bytes.end(), p, p + sizeof slot);
    }
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace zentri_test
