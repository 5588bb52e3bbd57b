/*
 * Asks whether a file about to be written may replace one already at its path, using a
 * Yes/No/Cancel box with No as the default. The second function asks only when the written path
 * differs from the name the save dialog asked about and a file is already there.
 */
#include "core/view/replace_question.h"

#include <cstdio>

#include "core/startup/text_loaders.h"
#include "core/storage/file_errors.h"
#include "core/storage/part_files.h"
#include "resources/text_format.h"
#include "resources/zentri360/zentri360_ids.h"

int AskToReplaceFile(HWND owner, const char* path, const wchar_t* caption) {
    const char* format = zentri::FormatOrBuiltIn(LoadResStringA(Z360_IDS_PACK_REPLACE), "s",
                                                 "%s already exists.\nDo you want to replace it?");
    char text[MAX_PATH + 200];
    std::snprintf(text, sizeof text, format, path);
    return MessageBoxW(owner, WidenAnsi(text).c_str(), caption, MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
}

int AskAboutUnnamedFile(HWND owner, const std::string& named, const std::string& written, const wchar_t* caption) {
    // Names are compared ignoring case, as Windows file names are, so "A.PDF" counts as the
    // "a.pdf" the dialog already asked about.
    if (lstrcmpiA(named.c_str(), written.c_str()) == 0 || !IsFile(written)) return IDYES;
    return AskToReplaceFile(owner, written.c_str(), caption);
}
