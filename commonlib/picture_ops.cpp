// CStretch, Blur and ReadDIBBlock: in-place work on 24-bit pictures.
#include <windows.h>

#include "commonlib/common_internal.h"
#include "commonlib/picture_math.h"
#include "commonlib/qv_varo4.h"

using qvcomm::LockedPicture;

namespace {

// The progress bar's WM_PROGRESS_SETPERCENT, sent with the percentage in
// both parameters.
void SendProgress(void* window, int percent) {
    SendMessageA(static_cast<HWND>(window), WM_USER + 1, static_cast<WPARAM>(percent),
                 static_cast<LPARAM>(percent));
}

using RowsWork = void (*)(const qvcomm::Rgb24Rows&, const qvcomm::Rgb24Rows&, const qvcomm::RowRange&,
                          qvcomm::ProgressFn, void*);

// Runs `work` from a working copy of the image into the image itself, over
// the rectangle. 0 with a beep when the image is missing or is not a
// 24-bit picture, 0 when the copy cannot be made, 1 otherwise.
int RunOnCopy(HWND progress, DibHandle* dib, const RECT* rect, RowsWork work) {
    DibHandle image = dib ? *dib : nullptr;
    LockedPicture target(image);
    if (!target.Is24Bit()) {
        MessageBeep(0);
        return 0;
    }
    DibHandle copy = DuplicateDIB(image, DUPLICATE_COPY);
    if (!copy) return 0;
    int result = 0;
    {
        LockedPicture source(copy);
        if (source.Is24Bit()) {
            const qvcomm::Rgb24Rows rows = target.rows();
            int32_t r[4];
            if (rect) {
                r[0] = rect->left;
                r[1] = rect->top;
                r[2] = rect->right;
                r[3] = rect->bottom;
            }
            const qvcomm::RowRange range = qvcomm::StretchRange(rect ? r : nullptr, rows.width, rows.height);
            work(source.rows(), rows, range, IsWindow(progress) ? SendProgress : nullptr, progress);
            result = 1;
        }
    }
    DestroyDIB(copy);
    return result;
}

}  // namespace

extern "C" {

int __stdcall CStretch(HWND progress, int, DibHandle* dib, const RECT* rect) {
    return RunOnCopy(progress, dib, rect, qvcomm::ContrastStretch);
}

int __stdcall Blur(HWND progress, int, DibHandle* dib, const RECT* rect, int, int) {
    return RunOnCopy(progress, dib, rect, qvcomm::BinomialBlur);
}

int __stdcall ReadDIBBlock(void* target, const void* source, int x, int y) {
    auto rows = [](void* header, qvcomm::Rgb24Rows* out) {
        if (!header || GetDIBBits(header) != 24) return false;
        const auto* h = static_cast<const BITMAPINFOHEADER*>(header);
        if (h->biSize != sizeof(BITMAPINFOHEADER) || h->biCompression != BI_RGB) return false;
        out->width = DIBWidth(header);
        out->height = DIBHeight(header);
        out->bits = FindDIBBits(header);
        out->stride = ((static_cast<size_t>(out->width) * 24 + 31) / 32) * 4;
        return out->width > 0 && out->height > 0;
    };
    qvcomm::Rgb24Rows to{}, from{};
    if (!rows(target, &to) || !rows(const_cast<void*>(source), &from)) return -1;
    return qvcomm::TileRows(to, from, x, y);
}

}  // extern "C"
