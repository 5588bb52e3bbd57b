// What the configuration library does to whole camera stores ("Config.ure"
// and files of its format: 3000-byte slots, each a CameraRecord and 16
// further bytes): unique ids and names, merging another file's cameras,
// the highest id. Plain code on bytes read from outside; the callers read
// and replace the files whole (store_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/view/camera_record.h"
#include "core/view/camera_store.h"

// Stores beyond this many slots are refused: the name rule compares every
// pair of records.
constexpr int kMaxStoreSlots = 10000;
constexpr size_t kMaxStoreBytes = static_cast<size_t>(kMaxStoreSlots) * kStoreSlotSize;
// The largest file read as a store: the slots and a short last one.
constexpr size_t kMaxStoreFileBytes = kMaxStoreBytes + kStoreSlotSize;

// Whole slots (file size / 3000): the list, the id scan and the export.
inline int WholeSlotCount(size_t size) { return static_cast<int>(size / kStoreSlotSize); }
// Normalising and importing also count a last slot that lacks up to 100
// bytes.
inline int CountedSlotCount(size_t size) { return static_cast<int>((size + 100) / kStoreSlotSize); }

// The record of slot i, when all its 2984 bytes are there.
bool ReadSlotRecord(const std::vector<uint8_t>& bytes, int slot, CameraRecord* out);

// Highest cameraId of the whole slots; 0 when there is none higher.
int HighestCameraId(const std::vector<uint8_t>& bytes);

enum class NormalizeOutcome { Unchanged, Changed, Unreadable };
// Makes camera ids and names unique, in place. A store of 2984 bytes or
// fewer is left alone. Ids: of two records with one id the earlier gets the
// next id above the highest. Names (compared ignoring letter case): of two
// equal names the earlier gets a character of "0-9a-z" in turn, appended
// to a name of up to 20 characters, else as the 19th after a cut to 18; a
// character that would give a name already there is passed over (after
// all 36, two characters), so that the names end up unique.
// Only the records' bytes change; each slot's 16 further bytes and any
// bytes past the last slot stay. Unreadable when a counted slot lacks part
// of its record or the store is too large; the bytes are then untouched.
NormalizeOutcome NormalizeStoreBytes(std::vector<uint8_t>& bytes);

enum class ImportOutcome { Appended, NothingNew, EmptySource, Unreadable };
// Appends to target every record of source whose hardware-address text is
// not already among the records target held before (compared exactly; an
// empty text matches nothing), each as a slot of the record and 16 zero
// bytes after the target's counted slots. *appended counts them. Target is
// untouched unless records were appended.
ImportOutcome MergeStoreBytes(const std::vector<uint8_t>& source, std::vector<uint8_t>& target, int* appended);

// A slot for a record: the record followed by 16 zero bytes.
void AppendSlot(std::vector<uint8_t>& bytes, const void* slot3000);
