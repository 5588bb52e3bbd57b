// The camera store "Config.ure": slots of 3000 bytes with no file header;
// slot n starts at n x 3000 and holds a CameraRecord followed by 16 bytes
// that readers ignore. A slot's key is its record's cameraId, its position
// the slot index. The file format is shared with the configuration
// library, which writes whole files of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/view/camera_record.h"

struct ViewContext;

#pragma pack(push, 4)
struct StoreSlot {
    CameraRecord record;
    uint8_t trailing[16];
};
#pragma pack(pop)
constexpr int kStoreSlotSize = 3000;
static_assert(sizeof(StoreSlot) == kStoreSlotSize);

constexpr char kCameraStoreFile[] = "Config.ure";

// What a slot is, for every reader and writer of the store (the core's and
// the configuration library's alike): the 3000 bytes from n x 3000, of which
// the last slot may lack up to 100; its missing bytes read as zeros. Bytes
// past the last slot that are too few to make one are no camera: a store
// that ends in them is damaged there.
constexpr int kShortSlotLack = 100;
int StoreSlotCount(long long fileLength);
// True when the store is nothing but slots (the last one possibly short).
bool StoreIsWhole(long long fileLength);
// Reads slot index (below StoreSlotCount) of an open store of that length
// whole; the bytes a short last slot lacks read as zeros. False, with out
// untouched, for a slot the store does not hold or a failed read.
bool ReadStoreSlot(std::FILE* store, long long fileLength, int index, StoreSlot* out);

// The bytes a stored record carries: ownerView 0 (a live handle means
// nothing on disk) and an empty account or password as 20 zero bytes.
CameraRecord StoredForm(const CameraRecord& record);

// A record taken from a file that came from elsewhere (an imported or
// exported camera file, a published ".cctv") keeps its camera but arms no
// code: the event switch is off and the library and function names are
// gone, so only the local operator's Event dialog can name them again.
void DisarmEventLibrary(CameraRecord& record);

// -1 for a negative id, a store that cannot be opened, or no slot with the
// id; else the first slot whose cameraId matches.
int FindCameraSlotIn(const char* storePath, int cameraId);

// Reads the record of slot index modulo the slot count (the slot read goes
// to *slotRead when given). On any failure (no store, no slot, negative
// index) out is left untouched.
bool ReadCameraSlotFrom(const char* storePath, int index, CameraRecord* out, int* slotRead = nullptr);

// The whole slot i of a store's bytes; a short last slot's missing bytes
// read as zeros. False for a slot the bytes do not hold.
bool ReadStoreSlotBytes(const std::vector<uint8_t>& bytes, int slot, StoreSlot* out);
// The same for the slot's record.
bool ReadSlotRecord(const std::vector<uint8_t>& bytes, int slot, CameraRecord* out);
// Puts StoredForm(record) over the first 2984 bytes of slot index of a
// store's bytes: the 16 bytes behind it stay, and a short last slot grows
// to hold the whole record (only then does the store grow). False, with
// the bytes untouched, for a slot the bytes do not hold.
bool PutSlotRecord(std::vector<uint8_t>& store, int index, const CameraRecord& record);

// Which file failed and why (core/storage/whole_file.h).
struct FileFailure;
enum class WholeFilePlace;

// A record and the slot of the store it goes to.
struct SlotRecord {
    int slot;
    CameraRecord record;
};
// Chooses the records to write on the store's bytes as they are.
using SlotRecordChooser = std::function<std::vector<SlotRecord>(const std::vector<uint8_t>& store)>;

// Writes the chosen records into their slots of the existing store at
// storePath (PutSlotRecord), all of them in one replacement of the whole
// file, never in place: a failure leaves the store as it was. The store is
// never created. The configuration library may rewrite the store at any
// time: when the store has changed by the time its new content is whole,
// nothing replaces it, and the records are chosen again on the changed
// store. Returns the number of records in their slots (0 without a store
// or a record to write), or -1 when the store could not be read or
// replaced (*failure, when given, then says which file and why).
int WriteStoreSlots(const char* storePath, const SlotRecordChooser& choose, FileFailure* failure = nullptr);

// Writes StoredForm(record) into an existing slot of an existing store
// (WriteStoreSlots).
bool WriteCameraSlotTo(const char* storePath, int index, const CameraRecord& record, FileFailure* failure = nullptr);

// Copies the slots with the given indexes, whole, in that order into a new
// file at targetPath, whole or not at all: a failure leaves no partial file
// and a file at targetPath as it was. That file is replaced only with
// WholeFilePlace::kReplace. Failed: *failure says which file (the store or the
// target) and why.
enum class PackResult { Ok, StoreMissing, Failed };
PackResult PackCameraSlots(const char* storePath, const int* indexes, int count, const char* targetPath,
                           WholeFilePlace atTheName, FileFailure* failure);

// The process-wide scratch record through which the "Source" dialog and
// view commands pass a chosen camera.
extern CameraRecord g_scratchRecord;

// The store in the current directory, for a view's own record.
int FindCameraSlot(int cameraId);
int ReadCameraSlot(ViewContext* view, int index);
int WriteCameraSlot(ViewContext* view, int index);

// Reads the view's camera: the camera id named by "CCTV<view id>" of the
// caller's section when the store has it, else the slot of the view id.
// Makes the module folder current first. 1 when a record was read.
int LoadViewCamera(ViewContext* view);

// The slot a view's record is saved into: the one it was read from while
// that slot still holds its camera id (several slots may share an id),
// else the first slot with its camera id; -1 when there is none.
int ViewStoreSlot(const ViewContext* view);

// Writes the show settings to the caller's section and the record of every
// started view of the frame into its slot (ViewStoreSlot), in one
// replacement of the store. A store that cannot be written stays as it was
// and a message over the active window says which file and why, unless
// the Windows session is ending (nothing may ask then).
void SaveViewSettings();

// The host's camera list and new camera (commands 2011 and 2012, run
// through the configuration library). callHost hands the command on and
// returns the host's answer, which is returned. Nothing is written before:
// a list left with Cancel or the close box stays as it was, byte for byte.
// When the host did change the store, the records of the started views
// follow into it for every camera the change left exactly as it was, so
// that views the host opens anew keep their settings; an edited, renumbered
// or deleted camera keeps what the list made of it. A store that cannot be
// written is said as SaveViewSettings says it.
intptr_t HandCameraListToHost(const std::function<intptr_t()>& callHost);

// Exported: writes the view's record into its slot (ViewStoreSlot); 0 when
// there is none, when "Protected" is on and the root password was not
// given, and when the store cannot be written (a message over the view
// says which file and why).
extern "C" int __stdcall SaveCameraConfigure(ViewContext* view);
