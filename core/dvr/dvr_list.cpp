#include "core/dvr/dvr_list.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/dvr/dvr_drives.h"
#include "core/dvr/dvr_format.h"

namespace {

class FindFileLister final : public DvrDirectoryLister {
public:
    void List(const char* pattern, const std::function<bool(const char* name)>& visit) override {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern, &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (!visit(found.cFileName)) break;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
};

std::atomic<DvrDirectoryLister*> g_lister{nullptr};
DvrFileNode g_head;
DvrFileNode g_tail;

DvrDirectoryLister* Lister() {
    DvrDirectoryLister* l = g_lister.load();
    return l ? l : DefaultDvrDirectoryLister();
}

void LinkEmpty() {
    std::memset(&g_head, 0, sizeof g_head);
    std::memset(&g_tail, 0, sizeof g_tail);
    g_head.next = &g_tail;
    g_tail.previous = &g_head;
}

// An hour's recording: its name starts with the twelve digits of its hour.
bool IsDatedName(const char* name) {
    for (int i = 0; i < 12; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

constexpr size_t kStampLength = 12;

// The kinds of file of one hour and position, in the order their frames
// were recorded: a damaged file set aside ("..<n>") held what came before
// the hour's file was made anew, and the files that took the hour while
// its own file was held ("..alt<n>") come after it.
enum class HourFileKind { kSetAside = 0, kOwn = 1, kTookOver = 2 };

// A dated name taken apart: its position text (the name from its 13th
// character, without the extension and the kind's suffix), kind and number.
struct HourFileName {
    std::string_view position;
    HourFileKind kind;
    int number;
};

HourFileName PartsOf(const char* name) {
    std::string_view stem(name);
    stem.remove_prefix(std::min(stem.size(), kStampLength));
    if (HasDVRExtension(name)) stem.remove_suffix(std::min<size_t>(stem.size(), 5));
    HourFileName parts{stem, HourFileKind::kOwn, 0};
    size_t digits = stem.size();
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
    const size_t count = stem.size() - digits;
    if (count == 0 || count > 4) return parts;
    int number = 0;
    for (size_t i = digits; i < stem.size(); ++i) number = number * 10 + (stem[i] - '0');
    const std::string_view before = stem.substr(0, digits);
    if (before.size() >= 5 && before.substr(before.size() - 5) == "..alt") {
        return HourFileName{before.substr(0, before.size() - 5), HourFileKind::kTookOver, number};
    }
    if (before.size() >= 2 && before.substr(before.size() - 2) == "..") {
        return HourFileName{before.substr(0, before.size() - 2), HourFileKind::kSetAside, number};
    }
    return parts;
}

// Compares bytes as unsigned characters, as strcmp does.
int CompareBytes(std::string_view a, std::string_view b) { return a.compare(b); }

// The list's order: hour recordings first, newest hour first, of one hour
// the position texts in descending order and the files of one position in
// the order of their kinds and numbers; other files of the folders after
// them in descending name order.
bool NewerFirst(const DvrFileNode* a, const DvrFileNode* b) {
    const bool datedA = IsDatedName(a->name), datedB = IsDatedName(b->name);
    if (datedA != datedB) return datedA;
    if (!datedA) return std::strcmp(a->name, b->name) > 0;
    const int stamp = CompareBytes(std::string_view(a->name, kStampLength), std::string_view(b->name, kStampLength));
    if (stamp != 0) return stamp > 0;
    const HourFileName pa = PartsOf(a->name), pb = PartsOf(b->name);
    const int position = CompareBytes(pa.position, pb.position);
    if (position != 0) return position > 0;
    if (pa.kind != pb.kind) return pa.kind < pb.kind;
    return pa.number < pb.number;
}

// Files of one hour and position: the same stamp and position text.
bool SameHourAndPosition(const DvrFileNode* a, const DvrFileNode* b) {
    return IsDatedName(a->name) && IsDatedName(b->name) && std::strncmp(a->name, b->name, kStampLength) == 0 &&
           PartsOf(a->name).position == PartsOf(b->name).position;
}

bool EarlierTime(const RecordTime& a, const RecordTime& b) {
    const uint16_t ka[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.milliseconds};
    const uint16_t kb[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.milliseconds};
    return std::lexicographical_compare(std::begin(ka), std::end(ka), std::begin(kb), std::end(kb));
}

bool PathOf(const DvrFileNode* node, char* out, size_t outSize);

// Puts the files of each hour and position (in the order NewerFirst gave
// them) in the order their recordings were started; a file whose start
// cannot be read keeps its place after those whose start can.
void OrderByStart(DvrFileNode** order, size_t count) {
    struct Started {
        DvrFileNode* node;
        bool known;
        RecordTime start;
    };
    std::vector<Started> run;
    for (size_t first = 0; first < count;) {
        size_t end = first + 1;
        while (end < count && SameHourAndPosition(order[first], order[end])) ++end;
        if (end - first > 1) {
            run.clear();
            for (size_t i = first; i < end; ++i) {
                Started s{order[i], false, {}};
                char path[MAX_PATH * 2];
                s.known = PathOf(order[i], path, sizeof path) && Lister()->StartTime(path, &s.start);
                run.push_back(s);
            }
            std::stable_sort(run.begin(), run.end(), [](const Started& a, const Started& b) {
                if (a.known != b.known) return a.known;
                return a.known && EarlierTime(a.start, b.start);
            });
            for (size_t i = first; i < end; ++i) order[i] = run[i - first].node;
        }
        first = end;
    }
}

// A chosen entry of a list box or drop-down list, kept while the list is
// rebuilt: its slot and name (any slot for a name given by a caller).
constexpr int32_t kAnySlot = INT32_MIN;
struct ChosenEntry {
    int32_t slot;
    std::string name;
};

// The list boxes and drop-down lists that show the list, with the entries
// chosen in each while the list is rebuilt.
struct ShownList {
    HWND control;
    bool comboBox;
    std::vector<ChosenEntry> chosen;
};
std::vector<ShownList> g_shown;

// The recording a player was given by its full path (empty: none), listed
// as an entry of its own unless a slot holds that very file.
std::string g_playedFile;

// Where the played recording's name starts in g_playedFile: behind its
// folder, which ends in the last backslash.
size_t PlayedNameStart() {
    const size_t slash = g_playedFile.find_last_of('\\');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The played recording as a node: its folder lies outside every slot.
bool IsPlayedNode(const DvrFileNode* node) { return node && node->slot == kDVRPlayedFileSlot; }

bool ClassIs(HWND window, const char* name) {
    char cls[16] = {};
    return window && IsWindow(window) && GetClassNameA(window, cls, sizeof cls) > 0 && lstrcmpiA(cls, name) == 0;
}

bool IsShown(const ShownList& shown) { return ClassIs(shown.control, shown.comboBox ? "ComboBox" : "ListBox"); }

// The messages of the two kinds of control.
struct ControlMessages {
    UINT count, data, reset, add, setData, setSelection;
};
constexpr ControlMessages kListBox{LB_GETCOUNT, LB_GETITEMDATA, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, LB_SETCURSEL};
constexpr ControlMessages kComboBox{CB_GETCOUNT, CB_GETITEMDATA, CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, CB_SETCURSEL};
const ControlMessages& MessagesOf(bool comboBox) { return comboBox ? kComboBox : kListBox; }

bool MultipleSelection(HWND listBox) {
    return (GetWindowLongPtrA(listBox, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

const DvrFileNode* ItemNode(HWND control, bool comboBox, int index) {
    const LRESULT data = SendMessageA(control, MessagesOf(comboBox).data, index, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<const DvrFileNode*>(data);
}

bool IsChosen(const DvrFileNode* node, const std::vector<ChosenEntry>& chosen) {
    for (const ChosenEntry& c : chosen)
        if ((c.slot == kAnySlot || c.slot == node->slot) && lstrcmpiA(node->name, c.name.c_str()) == 0) return true;
    return false;
}

// Empties every control that shows the list, noting what was chosen: the
// nodes they hold are about to be freed.
void EmptyShownLists() {
    std::vector<ShownList> still;
    for (ShownList& shown : g_shown) {
        if (!IsShown(shown)) continue;
        shown.chosen.clear();
        const ControlMessages& m = MessagesOf(shown.comboBox);
        const int count = static_cast<int>(SendMessageA(shown.control, m.count, 0, 0));
        const bool multiple = !shown.comboBox && MultipleSelection(shown.control);
        const int current =
            static_cast<int>(SendMessageA(shown.control, shown.comboBox ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
        for (int i = 0; i < count; ++i) {
            const bool chosen = multiple ? SendMessageA(shown.control, LB_GETSEL, i, 0) > 0 : i == current;
            const DvrFileNode* node = chosen ? ItemNode(shown.control, shown.comboBox, i) : nullptr;
            if (node) shown.chosen.push_back(ChosenEntry{node->slot, node->name});
        }
        SendMessageA(shown.control, m.reset, 0, 0);
        still.push_back(shown);
    }
    g_shown.swap(still);
}

void Track(HWND control, bool comboBox) {
    for (const ShownList& shown : g_shown)
        if (shown.control == control) return;
    g_shown.push_back(ShownList{control, comboBox, {}});
}

int Fill(HWND control, bool comboBox, const std::vector<ChosenEntry>& chosen);

// After a rebuild: every control shows the new list, its choice kept.
void RefillShownLists() {
    const std::vector<ShownList> shown = g_shown;
    for (const ShownList& s : shown)
        if (IsShown(s)) Fill(s.control, s.comboBox, s.chosen);
}

// The drive (or network folder, or the folder of a recording given by its
// path) that holds a node's file, for telling apart files of one name in
// two places: "D:" for a drive.
std::string DriveLabel(const DvrFileNode* node) {
    std::string root;
    DVRDriveSlot s;
    if (IsPlayedNode(node)) {
        root = g_playedFile.substr(0, PlayedNameStart());
    } else if (GetDVRDriveSlot(node->slot, &s)) {
        root = s.root;
    }
    while (!root.empty() && root.back() == '\\') root.pop_back();
    return root;
}

// True when a neighbour in the list (equal names are neighbours) has the
// same name on another drive slot.
bool NameOnAnotherSlot(const DvrFileNode* n) {
    for (const DvrFileNode* other : {n->previous, n->next})
        if (other && other != &g_head && other != &g_tail && other->slot != n->slot &&
            std::strcmp(other->name, n->name) == 0)
            return true;
    return false;
}

// A drop-down list always shows an entry: the chosen one, else the first.
int Fill(HWND control, bool comboBox, const std::vector<ChosenEntry>& chosen) {
    const ControlMessages& m = MessagesOf(comboBox);
    SendMessageA(control, WM_SETREDRAW, FALSE, 0);
    SendMessageA(control, m.reset, 0, 0);
    int total = 0;
    for (DvrFileNode* n = g_head.next; n && n != &g_tail; n = n->next) ++total;
    SendMessageA(control, comboBox ? CB_INITSTORAGE : LB_INITSTORAGE, total, total * 40);
    const bool multiple = !comboBox && MultipleSelection(control);
    int count = 0;
    int select = -1;
    char text[200];
    for (DvrFileNode* n = g_head.next; n && n != &g_tail; n = n->next) {
        FormatDVRListText(n->name, text, sizeof text);
        if (NameOnAnotherSlot(n)) {
            const size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, "  [%s]", DriveLabel(n).c_str());
        }
        const LRESULT index = SendMessageA(control, m.add, 0, reinterpret_cast<LPARAM>(text));
        if (index < 0) break;
        SendMessageA(control, m.setData, index, reinterpret_cast<LPARAM>(n));
        if (IsChosen(n, chosen)) {
            if (multiple) {
                SendMessageA(control, LB_SETSEL, TRUE, index);
            } else if (select < 0) {
                select = static_cast<int>(index);
            }
        }
        ++count;
    }
    if (!multiple && select < 0 && comboBox && count > 0) select = 0;
    if (!multiple && select >= 0) SendMessageA(control, m.setSelection, select, 0);
    SendMessageA(control, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(control, nullptr, TRUE);
    Track(control, comboBox);
    return count;
}

// Adds the played recording unless a slot lists that very file.
bool AddPlayedFile() {
    if (g_playedFile.empty()) return true;
    const std::string name = g_playedFile.substr(PlayedNameStart());
    if (name.empty() || name.size() >= sizeof(DvrFileNode::name)) return true;
    char path[MAX_PATH * 2];
    for (DvrFileNode* n = g_head.next; n && n != &g_tail; n = n->next)
        if (!IsPlayedNode(n) && GetDVRFilePath(n, path, sizeof path) && lstrcmpiA(path, g_playedFile.c_str()) == 0)
            return true;
    DvrFileNode* node = static_cast<DvrFileNode*>(std::calloc(1, sizeof(DvrFileNode)));
    if (!node) return false;
    node->slot = kDVRPlayedFileSlot;
    std::memcpy(node->name, name.c_str(), name.size() + 1);
    InsertDVRFileNode(node);
    return true;
}

bool PathOf(const DvrFileNode* node, char* out, size_t outSize) { return GetDVRFilePath(node, out, outSize); }

}  // namespace

bool DvrDirectoryLister::StartTime(const char* path, RecordTime* out) {
    // Any program may be writing the file: it is read shared, and only its
    // head.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    uint8_t head[kDVRHeadBytes];
    DWORD got = 0;
    const bool read = ReadFile(file, head, sizeof head, &got, nullptr) && got == sizeof head;
    CloseHandle(file);
    DVRHead parsed{};
    if (!read || CheckDVRHead(head, sizeof head, true, &parsed) != DVRHeadCheck::kOk) return false;
    *out = parsed.startTime;
    return true;
}

DvrDirectoryLister* DefaultDvrDirectoryLister() {
    static FindFileLister lister;
    return &lister;
}

void SetDvrDirectoryLister(DvrDirectoryLister* lister) { g_lister.store(lister); }

DvrFileNode* DVRFileListHead() { return &g_head; }
DvrFileNode* DVRFileListTail() { return &g_tail; }

void FreeDVRInfo() {
    EmptyShownLists();
    DvrFileNode* node = g_head.next;
    while (node && node != &g_tail) {
        DvrFileNode* next = node->next;
        std::free(node);
        node = next;
    }
    LinkEmpty();
}

void InsertDVRFileNode(DvrFileNode* node) {
    if (!g_head.next) LinkEmpty();
    DvrFileNode* at = g_head.next;
    while (at != &g_tail && NewerFirst(at, node)) at = at->next;
    node->next = at;
    node->previous = at->previous;
    at->previous->next = node;
    at->previous = node;
    g_tail.next = nullptr;
}

void RemoveDVRFileNode(DvrFileNode* node) {
    if (!node || node == &g_head || node == &g_tail || !node->next || !node->previous) return;
    // No list keeps an item of the node.
    for (const ShownList& shown : g_shown) {
        if (!IsShown(shown)) continue;
        const int count = static_cast<int>(SendMessageA(shown.control, MessagesOf(shown.comboBox).count, 0, 0));
        for (int i = count - 1; i >= 0; --i)
            if (ItemNode(shown.control, shown.comboBox, i) == node)
                SendMessageA(shown.control, shown.comboBox ? CB_DELETESTRING : LB_DELETESTRING, i, 0);
    }
    node->previous->next = node->next;
    node->next->previous = node->previous;
    std::free(node);
}

DvrFileNode* GetDVRInfo() {
    FreeDVRInfo();
    // Nodes are gathered in the order they are found, chained through
    // `previous`, and put in order once at the end: inserting each into the
    // list would cost a walk per file.
    DvrFileNode* found = nullptr;
    size_t count = 0;
    bool outOfMemory = false;
    const int slots = GetDVRDriveSlotCount();
    for (int slot = 0; slot < slots && !outOfMemory; ++slot) {
        DVRDriveSlot s;
        if (!GetDVRDriveSlot(slot, &s)) continue;
        const std::string pattern = std::string(s.folder) + "*.Z360";
        Lister()->List(pattern.c_str(), [&](const char* name) {
            const size_t length = std::strlen(name);
            if (!HasDVRExtension(name) || length >= sizeof(DvrFileNode::name)) return true;
            DvrFileNode* node = static_cast<DvrFileNode*>(std::calloc(1, sizeof(DvrFileNode)));
            if (!node) {
                outOfMemory = true;
                return false;
            }
            node->slot = slot;
            std::memcpy(node->name, name, length + 1);
            node->previous = found;
            found = node;
            ++count;
            return true;
        });
    }
    DvrFileNode** order = count ? static_cast<DvrFileNode**>(std::malloc(count * sizeof(DvrFileNode*))) : nullptr;
    if (order) {
        // The chain runs from the last found to the first, which is the
        // order equal names keep; a stable sort then orders the names.
        size_t i = 0;
        for (DvrFileNode* n = found; n; n = n->previous) order[i++] = n;
        std::stable_sort(order, order + count, NewerFirst);
        OrderByStart(order, count);
        DvrFileNode* before = &g_head;
        for (i = 0; i < count; ++i) {
            order[i]->previous = before;
            before->next = order[i];
            before = order[i];
        }
        before->next = &g_tail;
        g_tail.previous = before;
        std::free(order);
    } else {
        // Without room for the sort the nodes go in one by one, oldest found
        // first, which gives the same order.
        DvrFileNode* chain = nullptr;
        for (DvrFileNode* n = found; n;) {
            DvrFileNode* prev = n->previous;
            n->previous = chain;
            chain = n;
            n = prev;
        }
        while (chain) {
            DvrFileNode* next = chain->previous;
            InsertDVRFileNode(chain);
            chain = next;
        }
    }
    if (!AddPlayedFile()) outOfMemory = true;
    RefillShownLists();
    return outOfMemory ? nullptr : g_head.next;
}

DvrFileNode* __stdcall ImportDVRInfo() {
    GetDVRInfo();
    return &g_head;
}

bool GetDVRFilePath(const DvrFileNode* node, char* out, size_t outSize) {
    if (IsPlayedNode(node)) {
        // The played recording, while it is the one given.
        if (g_playedFile.empty() || lstrcmpiA(g_playedFile.c_str() + PlayedNameStart(), node->name) != 0) return false;
        const int n = std::snprintf(out, outSize, "%s", g_playedFile.c_str());
        return n > 0 && static_cast<size_t>(n) < outSize;
    }
    DVRDriveSlot s;
    if (!node || !GetDVRDriveSlot(node->slot, &s)) return false;
    const int n = std::snprintf(out, outSize, "%s%s", s.folder, node->name);
    return n > 0 && static_cast<size_t>(n) < outSize;
}

int FillDVRFileList(HWND listBox, const char* name) {
    std::vector<ChosenEntry> chosen;
    if (name) chosen.push_back(ChosenEntry{kAnySlot, name});
    return Fill(listBox, false, chosen);
}

int FillDVRFileComboList(HWND comboBox, const char* name) {
    std::vector<ChosenEntry> chosen;
    if (name) {
        chosen.push_back(ChosenEntry{kAnySlot, name});
    } else if (const DvrFileNode* played = PlayedDVRFileNode()) {
        chosen.push_back(ChosenEntry{played->slot, played->name});
    } else if (const DvrFileNode* first = DefaultDVRFileNode()) {
        chosen.push_back(ChosenEntry{first->slot, first->name});
    }
    return Fill(comboBox, true, chosen);
}

void ForgetDVRFileList(HWND listBox) {
    for (auto it = g_shown.begin(); it != g_shown.end(); ++it) {
        if (it->control != listBox) continue;
        g_shown.erase(it);
        return;
    }
}

const DvrFileNode* DefaultDVRFileNode() {
    const DvrFileNode* first = g_head.next;
    if (!first || first == &g_tail) return nullptr;
    for (const DvrFileNode* n = first; n && n != &g_tail && SameHourAndPosition(first, n); n = n->next)
        if (PartsOf(n->name).kind == HourFileKind::kOwn) return n;
    return first;
}

void SetDVRPlayedFile(const char* fullPath) { g_playedFile = fullPath ? fullPath : ""; }

const DvrFileNode* PlayedDVRFileNode() {
    if (g_playedFile.empty()) return nullptr;
    char path[MAX_PATH * 2];
    for (DvrFileNode* n = g_head.next; n && n != &g_tail; n = n->next)
        if (GetDVRFilePath(n, path, sizeof path) && lstrcmpiA(path, g_playedFile.c_str()) == 0) return n;
    return nullptr;
}
