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
//   "file://C:\dir\page.html", "file://server/share/page.html" or
//   "file:////server/share/page.html"): a relative name or a local path
//   below it, or an absolute file: or http(s) URL; a local result is
//   unescaped into a path with backslashes.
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

// How far a host may be trusted, decided on the host the network stack
// will actually use. host is as a URL or UNC path writes it (without
// account or port; an IPv6 literal in brackets). Percent escapes are
// decoded, the full stops U+3002, U+FF0E and U+FF61 are dots (as IDN
// processing makes them), ASCII letters are lower case; then
// - a numeric IPv4 host in any form the resolver takes (decimal, octal or
//   hexadecimal parts, one to four of them, one trailing dot or none) is
//   judged by its value, an IPv6 literal by its address (an IPv4-mapped
//   one by its IPv4 address): loopback, private and link-local addresses
//   are Intranet;
// - "localhost" and a single-label ASCII name (no dot at all, not even a
//   trailing one) are Intranet;
// - a host that matches an allow-list entry ("host" exactly, or "*.domain"
//   for every host below domain, compared in the same mapped form) is
//   AllowListed, any other name or address Internet;
// - a host that ends in a number but is no address, holds characters no
//   host name holds, or is not valid UTF-8 is Invalid.
// A name with other non-ASCII characters is never taken for a single
// label: only the allow-list admits it.
PageTrust ClassifyHost(std::string_view host, const std::vector<std::string>& allowList);

// The trust of an address the control fetches from or a page comes from:
// an http(s) URL by its host; a file URL or a Windows path ("C:\...",
// "\\host\share\...", "\\?\UNC\host\...", WebDAV's "host@SSL@port")
// is Local on this PC and judged by its host on a network share. Other
// schemes and anything unparsable are Invalid.
PageTrust ClassifyAddress(std::string_view address, const std::vector<std::string>& allowList);

// The page's own file for a page from a file (a local or a network path,
// unescaped, with backslashes); empty for other pages.
std::string PageFilePath(std::string_view pageUrl);

// A page's Mark of the Web (the comment "<!-- saved from url=(NNNN)URL -->"
// that a browser writes into a page it saves) counts within the first
// kMarkOfTheWebWindow characters of the page; kPageHeadBytes of the file
// are read to cover that window in UTF-16 too.
constexpr size_t kMarkOfTheWebWindow = 2048;
constexpr size_t kPageHeadBytes = 2 * kMarkOfTheWebWindow + 2;

// The trust of the page that hosts the control. An http(s) page is
// ClassifyAddress's verdict. A page from a file is too, lowered to the
// verdict of the URL each Mark of the Web of the page names ("about:internet"
// is Internet), as a browser runs a saved page in the zone it came from
// and never a more trusted one. fileHead holds the first kPageHeadBytes of
// the page's file (PageFilePath), or is null when it could not be read: a
// page from a file that cannot be read, or whose mark cannot be parsed, is
// Invalid.
PageTrust ClassifyPage(std::string_view pageUrl, const std::vector<std::string>& allowList,
                       const std::string* fileHead);
inline bool IsTrustedPage(PageTrust trust) {
    return trust == PageTrust::Local || trust == PageTrust::Intranet || trust == PageTrust::AllowListed;
}

// The host of an http(s) page in the form ClassifyHost judges it (decoded,
// mapped, lower case, an IPv6 literal without brackets); empty for other
// pages and for hosts that cannot be parsed.
std::string PageHost(std::string_view pageUrl);

// Where an HTTP redirect leads: the Location value resolved against the URL
// that answered with it. Only an http(s) URL within the limits, without
// blanks or control characters, results; a Location of another scheme
// ("file:" among them), with blanks, control or non-ASCII characters, or
// that cannot be parsed gives false.
bool ResolveRedirect(std::string_view from, std::string_view location, std::string* to);

// Width of the web build's window for the control's client width: (width +
// 2) rounded down to a multiple of 4 (the view's rows stay 4-byte aligned).
constexpr int ChildWindowWidth(int clientWidth) { return clientWidth <= 0 ? 0 : (clientWidth + 2) & ~3; }
