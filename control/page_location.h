// Where the control's data file is, found from the URL of the page that
// hosts the control, and whether that page may drive the control at all.
// Plain text work on byte strings (UTF-8), no windows.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest URL taken, page or data (the system's URL limit).
constexpr size_t kMaxUrlLength = 2083;
// The longest local data path taken, in bytes.
constexpr size_t kMaxLocalPathBytes = 1024;

struct DataLocation {
    bool isLocal = false;      // the page is a file: the data is a file on disk
    std::string hostOrFolder;  // HTTP: the page's host and port; file: its folder, ending in "\"
    std::string dataUrl;       // HTTP: the data file's URL
    std::string dataPath;      // file: the data file's path, unescaped, with backslashes
};

// Resolves the name given to the control (its Config or Snapshot value)
// against the page URL, as a browser resolves a link:
// - a page from "http://" or "https://": a relative name, "/path" or
//   "//host/path" within the web, or an absolute http(s) URL; the result is
//   an http(s) URL (never a file);
// - a page from "file:" ("file:///C:/dir/page.html", the older
//   "file://C:\dir\page.html", or "file://server/share/page.html"): a
//   relative name or a local path below it, or an absolute file: or http(s)
//   URL; a local result is unescaped into a path with backslashes.
// Dot segments are resolved; a name that would climb above the drive or
// share, that escapes dots or control characters, any other scheme, and
// names or URLs over the limits fail. Backslashes in a name count as "/".
bool ResolveDataUrl(std::string_view pageUrl, std::string_view dataName, DataLocation* out);

// Unescapes "%" followed by two hexadecimal digits (either case) into that
// byte, in place; a "%" not so followed and "+" stay as they are. False
// (text unchanged) when the result would hold a control character.
bool UnescapeUrl(std::string& text);

// Who serves a page: the pages the control is meant for come from the
// local PC or the local network (a camera's own server, a recorder, an
// intranet site); an operator adds other sites to the allow-list.
enum class PageTrust { Local, Intranet, AllowListed, Internet, Invalid };

// The host of an http(s) page, lower case, without account, port or
// brackets; empty for other pages.
std::string PageHost(std::string_view pageUrl);

// A file page is Local (Intranet from a network share); an http(s) page is
// Intranet for "localhost", a loopback, private or link-local address
// (IPv4 or IPv6) or a single-label host name, AllowListed when its host
// matches an entry ("host" exactly, or "*.domain" for every host below
// domain), else Internet. Anything unparsable is Invalid.
PageTrust ClassifyPage(std::string_view pageUrl, const std::vector<std::string>& allowList);
inline bool IsTrustedPage(PageTrust trust) {
    return trust == PageTrust::Local || trust == PageTrust::Intranet || trust == PageTrust::AllowListed;
}

// Width of the web build's window for the control's client width: (width +
// 2) rounded down to a multiple of 4 (the view's rows stay 4-byte aligned).
constexpr int ChildWindowWidth(int clientWidth) { return clientWidth <= 0 ? 0 : (clientWidth + 2) & ~3; }
