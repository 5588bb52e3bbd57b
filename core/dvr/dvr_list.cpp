#include "core/dvr/dvr_list.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace

DvrDirectoryLister* DefaultDvrDirectoryLister() {
    static FindFileLister lister;
    return &lister;
}

void SetDvrDirectoryLister(DvrDirectoryLister* lister) { g_lister.store(lister); }

DvrFileNode* DVRFileListHead() { return &g_head; }
DvrFileNode* DVRFileListTail() { return &g_tail; }

void FreeDVRInfo() {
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
    SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    int total = 0;
    for (DvrFileNode* n = g_head.next; n && n != &g_tail; n = n->next) ++total;
    SendMessageA(listBox, LB_INITSTORAGE, total, total * 40);
    const LONG_PTR style = GetWindowLongPtrA(listBox, GWL_STYLE);
    const bool multiple = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    int count = 0;
    char text[200];
    for (DvrFileNode* n = g_head.next; n && n != &g_tail; n = n->next) {
        FormatDVRListText(n->name, text, sizeof text);
        const LRESULT index = SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (index < 0) break;
        SendMessageA(listBox, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(n));
        if (name && lstrcmpiA(n->name, name) == 0) {
            if (multiple) SendMessageA(listBox, LB_SETSEL, TRUE, index);
            else SendMessageA(listBox, LB_SETCURSEL, index, 0);
        }
        ++count;
    }
    SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(listBox, nullptr, TRUE);
    return count;
}
