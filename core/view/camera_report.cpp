/*
 * Builds a plain-text report of one CameraRecord and shows it to the operator. FormatCameraReport
 * assembles the lines through Append, AppendField, LensTypeLine and AppendPresets.
 * WriteCameraReportFile turns each LF into CR LF and writes the text to a new file.
 * BrowseConfigureInfo makes a folder of its own under the temporary folder, writes the report
 * there and opens it in the system's Notepad. After a fixed pause it deletes the file and the
 * folder. The password is shown only as a mask or "N/A", never as its bytes.
 */
#include "core/view/camera_report.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "core/startup/startup.h"
#include "core/storage/file_errors.h"
#include "core/view/base64.h"
#include "core/view/record_text.h"

namespace {

// Formats into a 512-byte line. vsnprintf returns the untruncated length, so a longer result is
// cut to the 511 bytes it actually wrote. A format error (negative) or an empty result appends
// nothing.
void Append(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

// "<label>%s" with the field's text, or "<label>N/A" when it is empty.
template <size_t N>
void AppendField(std::string& out, const char* label, const char (&field)[N]) {
    // N + 1 bytes, so a field that fills all N bytes with no terminator can still be printed whole
    // and terminated. The tests show a full 80-byte location printed without running into
    // annotationTail.
    char text[N + 1];
    CopyFieldText(text, sizeof text, field, N);
    Append(out, "%s%s\n", label, text[0] ? text : "N/A");
}

// Only lensType 0..11 has a description. Any other value gives an empty string, so type 12 prints
// as "12\t\t" followed directly by "\tLens FOV".
const char* LensTypeLine(int lensType) {
    switch (lensType) {
        case 0: return "Disabled\n";
        case 1: return "Normal Camera (Non-Panoramic)\n";
        case 2: return "Fisheye Lens 360 Degree Panorama\n";
        case 3: return "360 Degree Concave Mirror\n";
        case 4: return "360 Degree Convex Mirror\n";
        case 5: return "360 Degree PAL (Panoramic Annular Lens)\n";
        case 6: return "360 Degree PAL (Panoramic Annular Lens, Reverse Shot)\n";
        case 7: return "360 Degree Annular Fisheye Lens(For Video Conference ?)\n";
        case 8: return "180 Degree Panorama Fisheye Lens\n";
        case 9: return "90 Degree Panorama Fisheye Lens(For Video Conference ?)\n";
        case 10: return "Mechanical Moto PTZ ?)\n";
        case 11: return "360 X 180 Degree Full Spherical Panorama\n";
        default: return "";
    }
}

// Prints pan, tilt and zoom in that order, with two decimals, although the struct holds zoom
// first. count must not exceed the length of the array passed.
void AppendPresets(std::string& out, const char* title, const PresetSlot* slots, int count) {
    out += title;
    for (int i = 0; i < count; ++i)
        Append(out, "\t\tMode %d, P = %.2f  T = %.2f   Z = %.2f\n", i, slots[i].pan, slots[i].tilt, slots[i].zoom);
}

}  // namespace

std::string FormatCameraReport(const CameraRecord& r) {
    std::string out;
    AppendField(out, "Camera  : \n==========\t\tIP : \t", r.host);
    AppendField(out, "\tAccount : \t", r.user);
    // Only the first byte is tested, and the mask is printed in its place, so neither the Base64
    // text nor its decoding reaches the report.
    Append(out, "\tPassword : \t%s\n", r.password[0] ? kReportPasswordMask : "N/A");
    // Only ports 2..65535 are printed as numbers. 0, 1, negatives and anything above 65535 print
    // "N/A"; the tests check 1 and 65536.
    if (r.httpPort >= 2 && r.httpPort <= 65535) {
        Append(out, "\tHTTP Port : \t%d\n", r.httpPort);
    } else {
        out += "\tHTTP Port : \tN/A\n";
    }
    char mac[kBase64DecodedSize];
    // macText holds Base64 and is decoded for the report. An empty macText prints "N/A" whatever
    // the decoding produced.
    DecodeBase64Field(r.macText, mac, sizeof mac);
    Append(out, "\tMAC Address : \t%s\n", r.macText[0] ? mac : "N/A");
    AppendField(out, "\tName : \t\t", r.alias);
    AppendField(out, "\tPosition : \t", r.location);

    Append(out, "\n\nImage Type : \t\t%d\t\t", r.lensType);
    out += LensTypeLine(r.lensType);
    // fovHalf is the half angle, so 92.5 prints as 185.00.
    Append(out, "\tLens FOV (Field of View) : \t%.2f\n", 2 * r.fovHalf);
    Append(out, "\tEffactive Angle : \t%.2f\n", r.effectiveAngle);
    Append(out, "\tSource Image width : \t %d\n", r.sourceWidth);
    Append(out, "\tSource Image Height : \t %d\n", r.sourceHeight);
    Append(out, "\tFlip Horizontal : \t %s\n", r.flipH ? "True" : "False");
    Append(out, "\tFlip Vertical : \t %s\n", r.flipV ? "True" : "False");
    Append(out, "\t360 Degree Showing Mode : \t %d\n", r.viewMode360);
    Append(out, "\t180/90 Degree Showing Mode : \t %d\n", r.wideMode);

    out += "\n\nPanoramic Image Alignment\n";
    out += "=========================\n";
    Append(out, "\tFirst Radius Length : \t %d\n", r.outerRadius);
    Append(out, "\tSecond Radius Length : \t %d\n", r.innerRadius);
    Append(out, "\tOval To Round(V) : \t %d\n", r.referenceHeight);
    Append(out, "\tOval To Round(H) : \t %d\n", r.referenceWidth);

    out += "\n\nPTZ Presentation\n";
    out += "================\n";
    AppendPresets(out, "\t360 Degree Panorama\n", r.presets360, 6);
    AppendPresets(out, "\t180 Degree Panorama\n", r.presets180, 5);
    AppendPresets(out, "\t360 Degree Panorama\n", r.presets90, 5);
    return out;
}

DWORD WriteCameraReportFile(const char* path, const CameraRecord& record) {
    // Text mode: every line ends in CR LF.
    std::string text;
    for (const char c : FormatCameraReport(record)) {
        if (c == '\n') text += '\r';
        text += c;
    }
    // CREATE_NEW fails with ERROR_FILE_EXISTS when a file is already at path, so an existing file
    // is never truncated. Share mode 0 keeps other programs from opening the file while it is
    // written.
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD error = 0, wrote = 0;
    // WriteFile can succeed and still write fewer bytes than asked, so a short count is turned
    // into ERROR_WRITE_FAULT.
    if (!WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr))
        error = GetLastError();
    else if (wrote != text.size())
        error = ERROR_WRITE_FAULT;
    if (!error && !FlushFileBuffers(f)) error = GetLastError();
    // The handle is closed even after an earlier failure, but the close error is reported only
    // when nothing failed before it.
    if (!CloseHandle(f) && !error) error = GetLastError();
    // Deletes the file on failure. The file was created by this very call (CREATE_NEW), so only
    // what this call made is removed.
    if (error) DeleteFileA(path);
    return error;
}

namespace {

// A folder of its own in the temporary folder, for one report: another
// report, of this program or another, never shares its file. On a failure
// folder is the name tried last.
DWORD MakeReportFolder(std::string* folder) {
    char temp[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0) return GetLastError();
    // When the buffer is too small, GetTempPathA returns the size it needs, so n >= sizeof temp
    // means the path did not fit.
    if (n >= sizeof temp) return ERROR_FILENAME_EXCED_RANGE;
    static std::atomic<unsigned> reports{0};
    // Mixes the tick count, the process id shifted 16 bits, and a per-process counter times 7919.
    // Two reports started in one process within the same tick therefore begin at different names.
    unsigned serial = (GetTickCount() ^ (GetCurrentProcessId() << 16)) + reports.fetch_add(1) * 7919u;
    // Tries up to 100 consecutive serials. Only ERROR_ALREADY_EXISTS moves on to the next one;
    // success or any other error returns at once, with folder set to that name.
    for (int attempt = 0; attempt < 100; ++attempt, ++serial) {
        char name[MAX_PATH];
        if (std::snprintf(name, sizeof name, "%sZentriReport.%08x", temp, serial) >= static_cast<int>(sizeof name))
            return ERROR_FILENAME_EXCED_RANGE;
        const DWORD error = CreateDirectoryA(name, nullptr) ? 0 : GetLastError();
        *folder = name;
        if (error != ERROR_ALREADY_EXISTS) return error;
    }
    return ERROR_ALREADY_EXISTS;
}

}  // namespace

extern "C" int __stdcall BrowseConfigureInfo(HWND owner, const CameraRecord* record) {
    EnsureHalvornikStarted();
    std::string folder, path;
    // A null record goes straight to the error message with ERROR_INVALID_PARAMETER and an empty
    // path.
    DWORD error = record ? MakeReportFolder(&folder) : ERROR_INVALID_PARAMETER;
    // path starts as the folder, so a folder failure names the folder in the message, since no
    // file was ever tried.
    path = folder;
    if (!error) {
        path = folder + "\\" + kCameraReportFile;
        error = path.size() < MAX_PATH ? WriteCameraReportFile(path.c_str(), *record) : ERROR_FILENAME_EXCED_RANGE;
        // Removes the folder it just created when the file could not be written, so no empty
        // folder is left behind.
        if (error) RemoveDirectoryA(folder.c_str());
    }
    if (error) {
        const std::wstring text = L"Can not open file for Write Camera Info\n\n" + DescribeFileError(error, path.c_str());
        // On failure the message box's own result is returned, not 0 or 1.
        return MessageBoxW(owner, text.c_str(), nullptr, MB_OK);
    }

    // Notepad by its full path, so no program of the search path or the
    // current folder can stand in for it.
    char system[MAX_PATH];
    char notepad[MAX_PATH];
    char commandLine[2 * MAX_PATH + 8];
    // GetSystemDirectoryA returns 0 on failure, or the size it needs when the buffer is too small.
    // Either case skips Notepad but still reaches the cleanup below.
    const UINT s = GetSystemDirectoryA(system, sizeof system);
    if (s > 0 && s < sizeof system &&
        std::snprintf(notepad, sizeof notepad, "%s\\notepad.exe", system) < static_cast<int>(sizeof notepad)) {
        // Both paths are quoted so that spaces in them survive. The buffer is writable because
        // CreateProcessA may modify the command line.
        std::snprintf(commandLine, sizeof commandLine, "\"%s\" \"%s\"", notepad, path.c_str());
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION process = {};
        if (CreateProcessA(notepad, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            // A slow start must not find the report already deleted: wait
            // (bounded) until Notepad is up and waiting for input, which is
            // after it has read the file.
            WaitForInputIdle(process.hProcess, 30000);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    // Runs whether or not Notepad started, and 1 is returned either way.
    Sleep(3000);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
    return 1;
}
