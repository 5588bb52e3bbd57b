// What the configuration library does to whole camera stores ("Config.ure"
// and files of its format: 3000-byte slots, each a CameraRecord and 16
// further bytes): unique ids and names, merging another file's cameras,
// the highest id. Plain code on bytes read from outside; the callers read
// and replace the files whole (store_file.h).
#pragma once

#include <cstddef>
#include <climits>
#include <cstdint>
#include <vector>

#include "core/view/camera_record.h"
#include "core/view/camera_store.h"

// A store holds at most this many cameras: reading refuses a larger file
// and nothing here writes one (the name rule compares every pair of
// records).
constexpr int kMaxStoreSlots = 10000;
constexpr size_t kMaxStoreBytes = static_cast<size_t>(kMaxStoreSlots) * kStoreSlotSize;

// What a store's size says about it, by the one slot rule (StoreSlotCount):
// nothing but slots; slots followed by bytes too few to make one (damaged:
// no reader shows those bytes, so no writer may replace the file); or more
// than a store may hold.
enum class StoreShape { Whole, Damaged, TooLarge };
StoreShape ShapeOfStore(size_t size);
// The bytes past the last slot of a damaged store.
size_t StrayStoreBytes(size_t size);

// Highest cameraId of the slots; 0 when there is none higher.
int HighestCameraId(const std::vector<uint8_t>& bytes);

// Camera ids run from 0 to the largest 32-bit value. The id a new camera
// gets: above every id in use while there is room up there, else the
// lowest id no camera has.
constexpr int32_t kMaxCameraId = INT32_MAX;
int32_t LowestFreeCameraId(const std::vector<int32_t>& used);

enum class NormalizeOutcome { Unchanged, Changed, Unreadable };
// Makes camera ids and names unique, in place. A store of 2984 bytes or
// fewer is left alone. Ids: of two records with one id the earlier gets the
// next id above the highest (from 0), or, once that would leave the 32-bit
// range, the lowest id no record has. Names (compared ignoring letter case):
// of two equal names the earlier gets a character of "0-9a-z" in turn,
// appended to a name of up to 20 characters, else as the 19th after a cut
// to 18; a character that would give a name already there is passed over
// (after all 36, two characters), so that the names end up unique.
// Only the records' bytes change (when any does, a short last slot is
// filled out to its whole size); each slot's 16 further bytes stay.
// Unreadable, with the bytes untouched, for a damaged or too large store.
NormalizeOutcome NormalizeStoreBytes(std::vector<uint8_t>& bytes);

// True when a source camera without a hardware address is one the store
// already holds: the present record has no address either, the same camera
// address, ports, type code, lens type and account, and the same name but
// for a suffix that normalising adds (either way round).
bool SameCameraWithoutAddress(const CameraRecord& present, const CameraRecord& source);

enum class ImportOutcome { Appended, NothingNew, EmptySource, Unreadable };
// Appends to target every record of source that the records target held
// before do not already hold: by hardware-address text (compared exactly),
// or, for a record without one, by SameCameraWithoutAddress. Each goes in
// as a slot of the record and 16 zero bytes after the target's slots (a
// short last slot filled out first), with its event library switched off
// and unnamed (DisarmEventLibrary), and, when a camera of the target (or
// one appended before it) has its id, with an id that no camera of either
// has: the target's cameras keep theirs. *appended counts them. Unreadable when
// either store is damaged or too large, or the result would hold too many
// cameras. Target is untouched unless records were appended.
ImportOutcome MergeStoreBytes(const std::vector<uint8_t>& source, std::vector<uint8_t>& target, int* appended);

// A slot for a record: the record followed by 16 zero bytes.
void AppendSlot(std::vector<uint8_t>& bytes, const void* slot3000);
