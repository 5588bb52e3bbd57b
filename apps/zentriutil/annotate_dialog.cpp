/*
 * Shows the modal annotation dialog for a view's camera record. EditAnnotation runs it with the
 * context as its parameter, and WM_INITDIALOG keeps that pointer in DWLP_USER. The dialog then
 * fills the edit box through ReadRecordText and keeps that text in g_shown. OK writes the box back
 * only when it differs from g_shown.
 */
#include "apps/zentriutil/annotate_dialog.h"

#include <cwchar>

#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_tables.h"
#include "resources/zentriutil/zentriutil_ids.h"

namespace {

// The text the dialog showed, so that OK without a change keeps the
// record's own bytes (a camera's ANSI name stays ANSI).
wchar_t g_shown[kAnnotationChars];

}  // namespace

size_t ReadRecordText(const CameraRecord& record, wchar_t* out) {
    if (AnnotationIsWide(record)) return ReadAnnotation(record, out);
    char ansi[kAnnotationChars];
    const size_t length = ReadAnsiLocation(record, ansi);
    // A zero length skips the conversion, which would fail on empty input; the output limit leaves
    // one slot for the terminator.
    const int n = length ? MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), out,
                                               static_cast<int>(kAnnotationChars - 1))
                         : 0;
    // A failed conversion gives n of 0, so the output is the empty string and the length 0.
    out[n > 0 ? n : 0] = L'\0';
    return n > 0 ? static_cast<size_t>(n) : 0;
}

int EditAnnotation(HWND owner, ViewContext* context) {
    // Without a context or a loaded language module the dialog cannot be built from its template,
    // so this counts as not edited.
    if (!context || !g_util.language) return 0;
    HWND frame = g_util.frame ? g_util.frame : owner;
    const INT_PTR result = DialogBoxParamW(g_util.language, L"" ZUTIL_DLG_ANNOTATE, frame, AnnotateDlgProc,
                                           reinterpret_cast<LPARAM>(context));
    // DialogBoxParamW gives -1 when the dialog cannot be created; that and Cancel's 0 both become
    // 0.
    return result == 1 ? 1 : 0;
}

INT_PTR CALLBACK AnnotateDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* context = reinterpret_cast<const ViewContext*>(lParam);
        // One less than kAnnotationChars, so typed text and its terminator fit the field.
        SendDlgItemMessageW(dialog, ZUTIL_IDC_ANNOTATION, EM_LIMITTEXT, kAnnotationChars - 1, 0);
        ReadRecordText(context->record, g_shown);
        SetDlgItemTextW(dialog, ZUTIL_IDC_ANNOTATION, g_shown);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            auto* context = reinterpret_cast<ViewContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
            wchar_t text[kAnnotationChars] = L"";
            GetDlgItemTextW(dialog, ZUTIL_IDC_ANNOTATION, text, kAnnotationChars);
            // Unchanged text writes nothing, yet the dialog still ends with 1.
            if (context && std::wcscmp(text, g_shown) != 0) WriteAnnotation(&context->record, text);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}
