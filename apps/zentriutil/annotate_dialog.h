// The "Annotate" dialog: edits the annotation of a picture, a UTF-16 text
// of up to 79 characters kept in its record from `location` on, which the
// core then stores in the picture file's settings trailer.
#pragma once

#include <windows.h>

#include "apps/zentriutil/util_tables.h"
#include "core/view/view_context.h"

// Runs the dialog modally over the frame; 1 after OK (the annotation
// stored in the context's record), 0 after Cancel or when the dialog
// cannot be shown.
int EditAnnotation(HWND owner, ViewContext* context);
INT_PTR CALLBACK AnnotateDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The text over the record's `location` as the operator reads it: the
// utility's UTF-16 annotation, or the camera's name that a view stored as
// ANSI (converted through the system code page). At most 79 characters
// into out[kAnnotationChars]; returns the length.
size_t ReadRecordText(const CameraRecord& record, wchar_t* out);
