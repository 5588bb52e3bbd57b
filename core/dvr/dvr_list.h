// The recorded-file list: every ".Z360" file of every drive slot, newest
// hour first (descending hour, then descending position text; of equal
// names the one found later comes first), files whose names do not start
// with an hour after them. The files of one hour and position (the hour's
// own file, the files that took the hour while it was held by another
// program, "..alt<n>", and damaged ones set aside, "..<n>") follow one
// another in the order of their frames: by the time each was started, and
// by kind and number where that cannot be read. A player started without a
// name opens the newest hour's own file.
// One name on two drive slots is listed with the drive each is on. Built
// and used on the host's thread. List boxes and drop-down lists hold the
// nodes as item data: every one filled here is
// emptied before the nodes are freed and refilled (keeping what was chosen
// in it) after each rebuild, so no list ever holds a freed node.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/dvr/dvr_format.h"

struct DvrFileNode {
    int32_t slot;          // drive slot whose folder holds the file
    char name[160];        // file name without folder
    DvrFileNode* next;
    DvrFileNode* previous;
};

// Lists the files of a folder pattern ("<folder>*.Z360"); the default goes to
// FindFirstFile. visit returns false to stop. StartTime reads the time a
// recording was started from its header (false when it cannot be read).
class DvrDirectoryLister {
public:
    virtual ~DvrDirectoryLister() = default;
    virtual void List(const char* pattern, const std::function<bool(const char* name)>& visit) = 0;
    virtual bool StartTime(const char* path, RecordTime* out);
};
DvrDirectoryLister* DefaultDvrDirectoryLister();
// Replaces the lister (tests); null restores the default.
void SetDvrDirectoryLister(DvrDirectoryLister* lister);

// Rebuilds the list; returns the first node (the tail sentinel when there
// are none), or null when memory ran out (the nodes made so far stay).
DvrFileNode* GetDVRInfo();
// Frees every node; the list is empty afterwards.
void FreeDVRInfo();
// Exported: rebuilds the list and returns the head sentinel, whose next is
// the first node.
extern "C" DvrFileNode* __stdcall ImportDVRInfo();
// Inserts one node in order.
void InsertDVRFileNode(DvrFileNode* node);
// Unlinks a node from the list and frees it.
void RemoveDVRFileNode(DvrFileNode* node);
DvrFileNode* DVRFileListHead();
DvrFileNode* DVRFileListTail();
// Full path of a recording: its slot's folder followed by its name.
bool GetDVRFilePath(const DvrFileNode* node, char* out, size_t outSize);

// Fills a list box with the list texts (item data = the node) and selects
// the entry whose name equals `name`, ignoring case. Returns the count. The
// list box follows the list from then on, until it is forgotten.
int FillDVRFileList(HWND listBox, const char* name);
// The same for a drop-down list: the entry of that name, else the played
// recording's, else the first is chosen; after every rebuild it shows the
// new list with the same entry (by slot and name) chosen, or the first.
int FillDVRFileComboList(HWND comboBox, const char* name);
// The list box no longer shows the list (its window goes).
void ForgetDVRFileList(HWND listBox);

// The entry a list shows first when it is given no name: the first of the
// list, or the hour's own file of the first entry's hour and position when
// that is listed. Null when the list is empty.
const DvrFileNode* DefaultDVRFileNode();

// The recording a player was given by its full path (null or empty: none).
// From the next rebuild on it is listed as an entry of its own, with slot
// kDVRPlayedFileSlot, unless a slot's folder holds that very file; its
// path is the one given, for as long as it is the one given.
constexpr int32_t kDVRPlayedFileSlot = -1;
void SetDVRPlayedFile(const char* fullPath);
// The entry of the played recording in the list, or null.
const DvrFileNode* PlayedDVRFileNode();
