#include "apps/zentriutil/annotate_dialog.h"

#include "apps/zentriutil/util_app.h"
#include "apps/zentriutil/util_tables.h"
#include "resources/zentriutil/zentriutil_ids.h"

int EditAnnotation(HWND owner, ViewContext* context) {
    if (!context || !g_util.language) return 0;
    HWND frame = g_util.frame ? g_util.frame : owner;
    const INT_PTR result = DialogBoxParamW(g_util.language, L"" ZUTIL_DLG_ANNOTATE, frame, AnnotateDlgProc,
                                           reinterpret_cast<LPARAM>(context));
    return result == 1 ? 1 : 0;
}

INT_PTR CALLBACK AnnotateDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* context = reinterpret_cast<const ViewContext*>(lParam);
        SendDlgItemMessageW(dialog, ZUTIL_IDC_ANNOTATION, EM_LIMITTEXT, kAnnotationChars - 1, 0);
        wchar_t text[kAnnotationChars];
        ReadAnnotation(context->record, text);
        SetDlgItemTextW(dialog, ZUTIL_IDC_ANNOTATION, text);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            auto* context = reinterpret_cast<ViewContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
            wchar_t text[kAnnotationChars] = L"";
            GetDlgItemTextW(dialog, ZUTIL_IDC_ANNOTATION, text, kAnnotationChars);
            if (context) WriteAnnotation(&context->record, text);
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
