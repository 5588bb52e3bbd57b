// The gradient chooser's dialog ("Gradient" in the image library's
// resources) and its control ids; plain defines, read by the resource
// compiler too.
#pragma once

#define GRADIENT_DIALOG_CLASS "Brenvik UI Dialog"

#define IDC_GRADIENT_APPLY    311
#define IDC_GRADIENT_PREVIEW  312
#define IDC_GRADIENT_EDIT     317
#define IDC_GRADIENT_NEW      318
#define IDC_GRADIENT_OPEN     319
#define IDC_GRADIENT_SAVE     320
#define IDC_GRADIENT_PROGRESS 323
#define IDC_GRADIENT_LIST     1301

// The notification codes (wParam) the owner receives besides IDOK and
// IDCANCEL.
#define GRADIENT_NOTIFY_PICKED 0
#define GRADIENT_NOTIFY_APPLY  IDC_GRADIENT_APPLY
