#include "core/dvr/dvr_list.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

// strcmp compares as unsigned characters, which is the list's order.
bool NewerFirst(const DvrFileNode* a, const DvrFileNode* b) { return std::strcmp(a->name, b->name) > 0; }

// The list boxes that show the list, with the names selected in each while
// the list is rebuilt.
struct ShownList {
    HWND listBox;
    std::vector<std::string> selected;
};
std::vector<ShownList> g_shown;

bool IsListBox(HWND window) {
    char cls[16] = {};
    return window && IsWindow(window) && GetClassNameA(window, cls, sizeof cls) > 0 && lstrcmpiA(cls, "ListBox") == 0;
}

bool MultipleSelection(HWND listBox) {
    return (GetWindowLongPtrA(listBox, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

const DvrFileNode* ItemNode(HWND listBox, int index) {
    const LRESULT data = SendMessageA(listBox, LB_GETITEMDATA, index, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<const DvrFileNode*>(data);
}

// Empties every list box that shows the list, noting what was selected:
// the nodes they hold are about to be freed.
void EmptyShownLists() {
    std::vector<ShownList> still;
    for (ShownList& shown : g_shown) {
        if (!IsListBox(shown.listBox)) continue;
        shown.selected.clear();
        const int count = static_cast<int>(SendMessageA(shown.listBox, LB_GETCOUNT, 0, 0));
        const bool multiple = MultipleSelection(shown.listBox);
        const int current = static_cast<int>(SendMessageA(shown.listBox, LB_GETCURSEL, 0, 0));
        for (int i = 0; i < count; ++i) {
            const bool chosen = multiple ? SendMessageA(shown.listBox, LB_GETSEL, i, 0) > 0 : i == current;
            const DvrFileNode* node = chosen ? ItemNode(shown.listBox, i) : nullptr;
            if (node) shown.selected.push_back(node->name);
        }
        SendMessageA(shown.listBox, LB_RESETCONTENT, 0, 0);
        still.push_back(shown);
    }
    g_shown.swap(still);
}

void Track(HWND listBox) {
    for (const ShownList& shown : g_shown)
        if (shown.listBox == listBox) return;
    g_shown.push_back(ShownList{listBox, {}});
}

int Fill(HWND listBox, const std::vector<std::string>& names);

// After a rebuild: every list box shows the new list, its selection kept.
void RefillShownLists() {
    const std::vector<ShownList> shown = g_shown;
    for (const ShownList& s : shown)
        if (IsListBox(s.listBox)) Fill(s.listBox, s.selected);
}

int Fill(HWND listBox, const std::vector<std::string>& names) {
    SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    int total = 0;
    for (DvrFileNode* n = g_head.next; n && n != &g_tail; n = n->next) ++total;
    SendMessageA(listBox, LB_INITSTORAGE, total, total * 40);
    const bool multiple = MultipleSelection(listBox);
    int count = 0;
    char text[200];
    for (DvrFileNode* n = g_head.next; n && n != &g_tail; n = n->next) {
        FormatDVRListText(n->name, text, sizeof text);
        const LRESULT index = SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (index < 0) break;
        SendMessageA(listBox, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(n));
        for (const std::string& name : names) {
            if (lstrcmpiA(n->name, name.c_str()) != 0) continue;
            if (multiple) SendMessageA(listBox, LB_SETSEL, TRUE, index);
            else SendMessageA(listBox, LB_SETCURSEL, index, 0);
        }
        ++count;
    }
    SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(listBox, nullptr, TRUE);
    Track(listBox);
    return count;
}

}  // namespace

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
    while (at != &g_tail && std::strcmp(at->name, node->name) > 0) at = at->next;
    node->next = at;
    node->previous = at->previous;
    at->previous->next = node;
    at->previous = node;
    g_tail.next = nullptr;
}

void RemoveDVRFileNode(DvrFileNode* node) {
    if (!node || node == &g_head || node == &g_tail || !node->next || !node->previous) return;
    // No list box keeps an item of the node.
    for (const ShownList& shown : g_shown) {
        if (!IsListBox(shown.listBox)) continue;
        for (int i = static_cast<int>(SendMessageA(shown.listBox, LB_GETCOUNT, 0, 0)) - 1; i >= 0; --i)
            if (ItemNode(shown.listBox, i) == node) SendMessageA(shown.listBox, LB_DELETESTRING, i, 0);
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
    RefillShownLists();
    return outOfMemory ? nullptr : g_head.next;
}

DvrFileNode* __stdcall ImportDVRInfo() {
    GetDVRInfo();
    return &g_head;
}

bool GetDVRFilePath(const DvrFileNode* node, char* out, size_t outSize) {
    DVRDriveSlot s;
    if (!node || !GetDVRDriveSlot(node->slot, &s)) return false;
    const int n = std::snprintf(out, outSize, "%s%s", s.folder, node->name);
    return n > 0 && static_cast<size_t>(n) < outSize;
}

int FillDVRFileList(HWND listBox, const char* name) {
    std::vector<std::string> names;
    if (name) names.push_back(name);
    return Fill(listBox, names);
}

void ForgetDVRFileList(HWND listBox) {
    for (auto it = g_shown.begin(); it != g_shown.end(); ++it) {
        if (it->listBox != listBox) continue;
        g_shown.erase(it);
        return;
    }
}
