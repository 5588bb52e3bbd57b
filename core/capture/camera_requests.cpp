/*
 * Turns a camera type into the bytes sent to that camera by looking it up in fixed tables: stream
 * templates (a request line plus a header set), RTSP address patterns and one-off set-up requests.
 * Static asserts check at build time that every template holds only the conversions its caller
 * fills. BuildCameraRequest runs the stream path in this order: host check, template copy,
 * FormatRequestTemplate for the kinds that need the number or host, then CompleteRequestCredential
 * to close or drop the credential line. Set-up requests go through BuildAuthorizationBlock and
 * BuildSetupRequestText instead. A result that does not fit comes back as length 0 or false, never
 * cut short.
 */
#include "core/capture/camera_requests.h"

#include <cstring>

#include "core/capture/capture_kind.h"
#include "core/view/camera_record.h"

namespace {

// Header sets: every set but M ends with the opening of the credential line.
constexpr char kSetA[] = "User-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic ";
// The %s here is the host. Type 21 fills it along with its number, and the push types named by
// PushRequestTakesHost fill it too.
constexpr char kSetB[] = "User-Agent: Mozilla/4.0\r\nHost: %s\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic ";
// Used by one-picture types whose request line carries the number, so each of these requests holds
// one %d and one %s.
constexpr char kSetC[] = "Host: %s\r\nConnection: Keep-Alive\r\nAuthorization: Basic ";
constexpr char kSetD[] = "User-Agent: Java1.3.1_05\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic ";
// Serial takes the request number. The Host value is fixed text, so these requests never carry the
// record's host.
constexpr char kSetE[] = "Host: LocalHost\r\nSerial=%d\r\nAuthorization: Basic ";
// Holds only the credential opening. Without a token, CompleteRequestCredential cuts at its start,
// leaving just the request line followed by an empty line.
constexpr char kSetF[] = "Authorization: Basic ";
constexpr char kSetG[] = "User-Agent: Halvornik\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic ";
constexpr char kSetH[] = "User-Agent: Halvornik\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nAuthorization: Basic ";
constexpr char kSetJ[] = "User-Agent: HalvornikClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic ";
constexpr char kSetK[] = "User-Agent: HalvornikClient\r\nHost: LocalHost\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization: Basic ";
// Has no space after the colon. CompleteRequestCredential still matches it, because it searches
// for "Authorization" and checks that the text ends in "Basic ".
constexpr char kSetL[] = "User-Agent: CamClient\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\nAuthorization:Basic ";
// Ends the header with its own empty line and holds no "Authorization". CompleteRequestCredential
// therefore leaves requests built from it unchanged, with or without a token.
constexpr char kSetM[] = "User-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\n\r\n";

// One row of the stream table: an inclusive range of type codes sharing a request line, which is
// joined to a header set with "\r\n".
struct StreamTemplate {
    int first, last;  // type codes first..last
    const char* line;
    const char* headers;
};

// FindStreamTemplate returns the first row whose range holds the type, so rows need not be in
// numeric order. A type in no range has no stream request.
constexpr StreamTemplate kStreamTemplates[] = {
    {1, 1, "GET /axis-cgi/mjpg/video.cgi?resolution=704x480 HTTP/1.1", kSetA},
    {2, 2, "GET /axis-cgi/mjpg/video.cgi?resolution=640x480 HTTP/1.1", kSetA},
    {3, 3, "GET /axis-cgi/mjpg/video.cgi?resolution=1280x720 HTTP/1.1", kSetA},
    {4, 4, "GET /axis-cgi/mjpg/video.cgi?resolution=1920x1080 HTTP/1.1", kSetA},
    {6, 6, "GET /axis-cgi/mjpg/video.cgi?resolution=1280x800 HTTP/1.1", kSetA},
    {7, 7, "GET /axis-cgi/mjpg/video.cgi?resolution=800x600 HTTP/1.1", kSetA},
    {10, 10, "GET /mjpg/video.mjpg?resolution=640x480 HTTP/1.1", kSetA},
    {11, 11, "GET /axis-cgi/mjpg/video.cgi?resolution=704x576 HTTP/1.1", kSetA},
    {12, 12, "GET /mjpg/video.mjpg?resolution=1280x1024 HTTP/1.1", kSetA},
    {13, 13, "GET /mjpg/video.mjpg?resolution=1600x1200 HTTP/1.1", kSetA},
    {16, 17, "GET /cgi-usr/image?ignore=0.%d HTTP/1.1", kSetC},
    {19, 20, "GET /cgi-usr/image?ignore=0.%d HTTP/1.1", kSetC},
    {61, 61, "GET /cgi-usr/image?ignore=0.%d HTTP/1.1", kSetC},
    {90, 92, "GET /cgi-usr/image?ignore=0.%d HTTP/1.1", kSetC},
    {21, 21, "GET /record/current.jpg?rand=%06d HTTP/1.1", kSetB},
    {22, 22, "GET /cgi-bin/stream.jpg HTTP/1.1", kSetB},
    {26, 26, "GET /cgi-bin/stream.jpg HTTP/1.1", kSetB},
    {67, 68, "GET /cgi-bin/stream.jpg HTTP/1.1", kSetB},
    {27, 30, "GET /video.mjpg?cam=1&camera=1&size=4&quality=4 HTTP/1.1", kSetA},
    {35, 35, "GET /GetStream.cgi?Video=0 HTTP/1.1", kSetL},
    {55, 55, "GET /GetStream.cgi?Video=0 HTTP/1.1", kSetL},
    {69, 71, "GET /GetStream.cgi?Video=0 HTTP/1.1", kSetL},
    {130, 133, "GET /GetStream.cgi?Video=0 HTTP/1.1", kSetL},
    {36, 36, "GET /now.jpg?snap=spush?ww=1280?wh=1024?wx=0?wy=0 HTTP/1.1", kSetD},
    {37, 37, "GET /now.jpg?snap=spush?ww=1600?wh=1200?wx=0?wy=0 HTTP/1.1", kSetD},
    {38, 38, "GET /now.jpg?snap=spush?ww=2048?wh=1536?wx=0?wy=0 HTTP/1.1", kSetD},
    {39, 39, "GET /now.jpg?snap=spush?ww=2560?wh=1920?wx=0?wy=0 HTTP/1.1", kSetD},
    {41, 41, "GET /now.jpg?snap=spush?ww=720?wh=480?wx=0?wy=0 HTTP/1.1", kSetD},
    {49, 49, "GET /image?res=full&x0=0&y0=0&x1=2560&y1=1920&quality=15&doublescan=0 HTTP/1.1", kSetE},
    {50, 50, "GET /image?res=full&x0=0&y0=0&x1=2048&y1=1536&quality=15&doublescan=0 HTTP/1.1", kSetE},
    {51, 51, "GET /image?res=full&x0=0&y0=0&x1=1600&y1=1200&quality=15&doublescan=0 HTTP/1.1", kSetE},
    {52, 52, "GET /image?res=full&x0=0&y0=0&x1=1280&y1=1024&quality=15&doublescan=0 HTTP/1.1", kSetE},
    {53, 53, "GET /image?res=full&x0=0&y0=0&x1=100%%&y1=100%%&quality=15&doublescan=0 HTTP/1.1", kSetE},
    {54, 54, "GET /image?res=full&x0=0&y0=0&x1=3648&y1=2752&quality=15&doublescan=0 HTTP/1.1", kSetE},
    {62, 62, "GET /video.cgi?resolution=sxga HTTP/1.1", kSetF},
    {63, 63, "GET /video.cgi?resolution=ntsc HTTP/1.1", kSetF},
    {64, 64, "GET /video.cgi?resolution=pal HTTP/1.1", kSetF},
    {65, 65, "GET /video.cgi?resolution=vga HTTP/1.1", kSetF},
    {66, 66, "GET /video.cgi HTTP/1.1", kSetF},
    {72, 79, "GET /jpeg.cgi HTTP/1.0", kSetG},
    {85, 85, "GET /image?res=half&x0=0&y0=0&x1=2048&y1=1536&quality=15&doublescan=0 HTTP/1.1", kSetE},
    {86, 86, "GET /image?res=half&x0=0&y0=0&x1=2048&y1=1536&quality=7&doublescan=0 HTTP/1.1", kSetE},
    {87, 87, "GET /image?res=half&x0=0&y0=0&x1=2048&y1=1536&quality=3&doublescan=0 HTTP/1.1", kSetE},
    // Never sent: the stream of these types starts with the login block.
    {110, 111, "GET /cgi-bin/mpeg4?USER=%s&PWD=%s&CHANNEL=1&MEDIA=1 HTTP/1.1", kSetM},
    {150, 155, "GET /ipcam/mjpeg.cgi HTTP/1.1", kSetF},
    {198, 198, "GET /-wvhttp-01-/video.cgi?v=jpg:320x240:4:30000 HTTP/1.1", kSetH},
    {199, 199, "GET /-wvhttp-01-/video.cgi?v=jpg:640x480:4:30000 HTTP/1.1", kSetH},
    {220, 223, "GET /cgi-bin/mjpg?stream=0 HTTP/1.1", kSetJ},
    {250, 250, "GET / HTTP/1.1", kSetJ},
    {253, 253, "GET / HTTP/1.1", kSetJ},
    {280, 280, "GET /record/current.jpg?rand=727644 HTTP/1.1", kSetK},
    {320, 320, "GET /ipcam/mjpeg.cgi?language=1 HTTP/1.1", kSetK},
    {370, 371, "GET /ipcam/mjpeg.cgi?language=1 HTTP/1.1", kSetK},
    {340, 340, "GET /onvif/snapshot HTTP/1.1", kSetK},
};

// An RTSP address pattern for an inclusive type range. Port 0 means the pattern prints no port; a
// positive value is the fixed port to print.
struct RtspPattern {
    int first, last;
    const char* pattern;
    int port;  // 0: none; -1: the record's videoPort
};

// RtspPatternsChecked ties the port column to these patterns: a row has a %d exactly when its port
// is non-zero.
constexpr RtspPattern kRtspPatterns[] = {
    {33, 33, "rtsp://%s/live.sdp", 0},
    {56, 56, "rtsp://%s:%d/", 554},
    {160, 160, "rtsp://%s/mpeg4/1/media.amp", 0},
    {252, 252, "rtsp://%s:%d/h264", -1},
    {254, 255, "rtsp://%s:%d/h264", -1},
    {300, 301, "rtsp://%s", 0},
    {302, 303, "rtsp://%s:%d/RTSP", 554},
};

// Shared by types 35 and 71, which send the same set-up request.
constexpr char kMultimediaSxga[] = "GET /SetMultimedia.cgi?Resolution=sxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\n%s";

// A set-up row: format holds the one %s that receives the credential line, extra1 and extra2 are
// further sends that are null when unused, and tries is copied into SetupRequest unchanged.
struct SetupEntry {
    int first, last;
    SetupSender sender;
    const char* format;
    const char* extra1;
    const char* extra2;
    int tries;
};

// Read by SetupRequestFor, where the first matching range wins. Only the admin.cgi POST row has
// extras, a body and a line break. Type 370 is tried once; every other row is tried five times.
constexpr SetupEntry kSetupRequests[] = {
    {110, 110, SetupSender::EncoderCgi,
     "GET /cgi-bin/cmd/encoder?VIDEO_ENCODER=MJPEG&VIDEO_RESOLUTION=N1280x1024 HTTP/1.1\r\n"
     "User-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\n%s",
     nullptr, nullptr, 5},
    {111, 111, SetupSender::EncoderCgi,
     "GET /cgi-bin/cmd/encoder?VIDEO_ENCODER=MJPEG&VIDEO_RESOLUTION=N1280x960 HTTP/1.1\r\n"
     "User-Agent: CHTTPConnection_2_018467\r\nHost: LocalHost\r\nCache-Control: no-cache\r\n%s",
     nullptr, nullptr, 5},
    {151, 155, SetupSender::VbHtmResolution,
     "GET /vb.htm?resolution=1&quality=1&imageformat=0 HTTP/1.1\r\n"
     "User-Agent: Halvornik Connection\r\nHost: LocalHost\r\nCache-Control: no-cache\r\n%s",
     nullptr, nullptr, 5},
    {35, 35, SetupSender::MultimediaCgi, kMultimediaSxga, nullptr, nullptr, 5},
    {55, 55, SetupSender::MultimediaCgi,
     "GET /SetMultimedia.cgi?Video_Input_Size=1600x1200&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\n%s", nullptr,
     nullptr, 5},
    {69, 70, SetupSender::MultimediaCgi,
     "GET /SetMultimedia.cgi?Resolution=d1&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\n%s", nullptr, nullptr, 5},
    {71, 71, SetupSender::MultimediaCgi, kMultimediaSxga, nullptr, nullptr, 5},
    {130, 130, SetupSender::MultimediaCgi,
     "GET /SetMultimedia.cgi?Resolution=vga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\n%s", nullptr, nullptr, 5},
    {131, 131, SetupSender::MultimediaCgi, "GET /SetMultimedia.cgi?Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\n%s",
     nullptr, nullptr, 5},
    {132, 132, SetupSender::MultimediaCgi,
     "GET /SetMultimedia.cgi?Resolution=qxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\n%s", nullptr, nullptr, 5},
    {133, 133, SetupSender::MultimediaCgi,
     "GET /SetMultimedia.cgi?Resolution=qsxga&Jpeg_Quality=4&Mode=mjpeg HTTP/1.1\r\n%s", nullptr, nullptr, 5},
    {72, 79, SetupSender::AdminImageCgi,
     "POST /admin.cgi?image HTTP/1.1\r\nHost: LocalHost\r\nUser-Agent: Halvornik\r\nConnection: Keep-Alive\r\n"
     "Cache-Control: no-cache\r\n%s",
     "resolution=10&quality=80&jpeg_size=0", "\r\n", 5},
    {370, 370, SetupSender::VbHtmVideoCodec,
     "GET /vb.htm?videocodec=0&videocodeccombo=2&videocodecres=2&mirctrl=0 HTTP/1.1\r\nHost: LocalHost\r\n"
     "User-Agent: Halvornik\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n%s",
     nullptr, nullptr, 1},
};

// Conversions a template may hold, and how many of each, checked at compile
// time for every template of the tables above.
struct Conversions {
    int numbers = 0;
    int texts = 0;
    bool unknown = false;
};

// Counts conversions the same way FormatRequestTemplate reads them. The static asserts below
// therefore reject at build time any template the runtime formatter would refuse.
constexpr Conversions CountConversions(const char* t) {
    Conversions c;
    for (size_t i = 0; t[i] != '\0'; ++i) {
        if (t[i] != '%') continue;
        // A doubled percent is a literal sign and is skipped as a pair, so "100%%" in type 53's
        // line counts as nothing.
        if (t[i + 1] == '%') {
            ++i;
        } else if (t[i + 1] == 'd') {
            ++c.numbers, ++i;
        } else if (t[i + 1] == '0' && t[i + 2] == '6' && t[i + 3] == 'd') {
            ++c.numbers, i += 3;
        } else if (t[i + 1] == 's') {
            ++c.texts, ++i;
        } else {
            // Any other follower marks the template unusable. This includes the terminator after a
            // trailing "%", because t[i + 1] is then '\0'.
            c.unknown = true;
        }
    }
    return c;
}

// The request line and header set are filled from one RequestArgs, so together they may hold at
// most one number. Row 21, for example, has %06d in its line and the host %s in kSetB.
constexpr bool StreamTemplatesChecked() {
    for (const StreamTemplate& s : kStreamTemplates) {
        const Conversions a = CountConversions(s.line);
        const Conversions b = CountConversions(s.headers);
        if (a.unknown || b.unknown || a.numbers + b.numbers > 1) return false;
        // Only the never-sent login-stream template names two texts.
        if (a.texts + b.texts > 1 && s.first != 110) return false;
    }
    return true;
}
// The build fails if a table edit adds a conversion that the formatter cannot fill.
static_assert(StreamTemplatesChecked(), "a stream template holds an unexpected conversion");

// Each set-up format must take exactly one %s: the credential line that BuildSetupRequestText
// passes as args.text.
constexpr bool SetupRequestsChecked() {
    for (const SetupEntry& s : kSetupRequests) {
        const Conversions c = CountConversions(s.format);
        if (c.unknown || c.numbers != 0 || c.texts != 1) return false;
    }
    return true;
}
static_assert(SetupRequestsChecked(), "a set-up request must hold exactly one %s");

constexpr bool RtspPatternsChecked() {
    for (const RtspPattern& p : kRtspPatterns) {
        const Conversions c = CountConversions(p.pattern);
        if (c.unknown || c.texts != 1 || c.numbers != (p.port != 0 ? 1 : 0)) return false;
    }
    return true;
}
static_assert(RtspPatternsChecked(), "an RTSP pattern does not match its port column");

// Linear scan in table order. Returns nullptr for a type outside every range.
const StreamTemplate* FindStreamTemplate(int type) {
    for (const StreamTemplate& s : kStreamTemplates)
        if (type >= s.first && type <= s.last) return &s;
    return nullptr;
}

// Appends text to out[0..*length), keeping room for the terminator.
size_t Cleared(char* out) {
    // Empties the buffer and yields length 0, so every failure path both reports 0 and leaves an
    // empty, terminated text. out must have room for at least one byte.
    out[0] = '\0';
    return 0;
}

// Appends text at *length and keeps out terminated. If text plus terminator does not fit, it
// refuses and leaves out and *length untouched. Example: with outSize 8 and *length 5, a 2-byte
// text fits (5+2+1=8) but a 3-byte text does not.
bool Append(char* out, size_t outSize, size_t* length, std::string_view text) {
    if (*length + text.size() + 1 > outSize) return false;
    std::memcpy(out + *length, text.data(), text.size());
    *length += text.size();
    out[*length] = '\0';
    return true;
}

// Writes the decimal digits of value into digits, left-padded with zeros to minDigits, with no
// terminator, and returns the count. A wider value is never cut: 4242 with 6 gives "004242", while
// 1148575 with 6 gives all seven digits.
size_t FormatNumber(uint32_t value, int minDigits, char* digits) {
    char reversed[16];
    size_t n = 0;
    // A do-while, so that zero still yields the single digit "0".
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < static_cast<size_t>(minDigits)) reversed[n++] = '0';
    for (size_t i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    return n;
}

}  // namespace

std::string_view CameraHostText(const CameraRecord& record) {
    const void* nul = std::memchr(record.host, 0, sizeof record.host);
    // Without a NUL the whole field is used, so reading stops at the field's end instead of
    // running into the next record field.
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - record.host) : sizeof record.host;
    return std::string_view(record.host, n);
}

bool IsSafeCameraHost(std::string_view host) {
    if (host.empty()) return false;
    for (char ch : host) {
        const auto c = static_cast<unsigned char>(ch);
        // Compared as unsigned, so bytes 0x80 and above are accepted. Every byte up to and
        // including space (CR, LF, tab and other controls) is refused, and so is DEL.
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

size_t BuildStreamRequestText(int cameraType, char* out, size_t outSize) {
    // With no room even for a terminator, nothing is written.
    if (outSize == 0) return 0;
    out[0] = '\0';
    const StreamTemplate* s = FindStreamTemplate(cameraType);
    if (!s) return 0;
    size_t n = 0;
    // Line, CRLF and header set are copied verbatim, conversions included. Any overflow empties
    // out.
    if (!Append(out, outSize, &n, s->line) || !Append(out, outSize, &n, "\r\n") ||
        !Append(out, outSize, &n, s->headers))
        return Cleared(out);
    return n;
}

// These four types share the kSetB header set with its "Host: %s" line.
bool PushRequestTakesHost(int cameraType) {
    return cameraType == 22 || cameraType == 26 || cameraType == 67 || cameraType == 68;
}

// Walks the template once. Plain text up to each '%' is appended, then the conversion at that '%'
// is replaced from args. Argument text is appended as raw bytes and never scanned, so a host
// containing "%s" stays literal.
size_t FormatRequestTemplate(std::string_view tmpl, const RequestArgs& args, char* out, size_t outSize) {
    if (outSize == 0) return 0;
    out[0] = '\0';
    size_t n = 0;
    size_t i = 0;
    while (i < tmpl.size()) {
        const size_t pct = tmpl.find('%', i);
        // plainEnd is the next '%', or the end of the template when none is left.
        const size_t plainEnd = pct == std::string_view::npos ? tmpl.size() : pct;
        if (!Append(out, outSize, &n, tmpl.substr(i, plainEnd - i))) return Cleared(out);
        if (pct == std::string_view::npos) break;
        const std::string_view rest = tmpl.substr(pct);
        bool ok;
        if (rest.starts_with("%%")) {
            ok = Append(out, outSize, &n, "%");
            i = pct + 2;
        } else if (rest.starts_with("%d") || rest.starts_with("%06d")) {
            // rest[1] is '0' only for "%06d"; in "%d" that position holds 'd'.
            const bool padded = rest[1] == '0';
            char digits[16];
            const size_t d = FormatNumber(args.number, padded ? 6 : 1, digits);
            ok = Append(out, outSize, &n, std::string_view(digits, d));
            // Skips 4 bytes for "%06d" and 2 bytes for "%d".
            i = pct + (padded ? 4 : 2);
        } else if (rest.starts_with("%s")) {
            ok = Append(out, outSize, &n, args.text);
            i = pct + 2;
        } else {
            // Covers "%x", "%5d" and a trailing lone "%", whose rest is just "%".
            ok = false;
        }
        if (!ok) return Cleared(out);
    }
    return n;
}

// Finds the first "Authorization" and either closes its line with the token or cuts the request
// there. Example without a token: type 62's "GET ... HTTP/1.1\r\nAuthorization: Basic " is cut at
// "Authorization" and "\r\n" is written. The text before the cut already ends in "\r\n", so the
// request line is now followed by an empty line.
size_t CompleteRequestCredential(char* request, size_t length, size_t outSize, std::string_view token) {
    const std::string_view text(request, length);
    const size_t at = text.find("Authorization");
    if (at == std::string_view::npos) return length;
    if (token.empty()) {
        // No account: the credential line goes and the header ends here.
        if (at + 3 > outSize) return 0;
        std::memcpy(request + at, "\r\n", 3);
        return at + 2;
    }
    // The credential belongs only where the template left its line open.
    if (!text.ends_with("Basic ")) return length;
    size_t n = length;
    // Room for token, "\r\n\r\n" and terminator is checked up front. Neither Append below can then
    // fail, and their results go unchecked.
    if (length + token.size() + 4 + 1 > outSize) return 0;
    Append(request, outSize, &n, token);
    Append(request, outSize, &n, "\r\n\r\n");
    return n;
}

size_t BuildCameraRequest(int cameraType, std::string_view host, uint32_t number, std::string_view token,
                          char* out, size_t outSize) {
    if (outSize == 0) return 0;
    out[0] = '\0';
    // The host is checked before the template is even looked up, so an unusable host yields no
    // request, even for templates that never print it.
    if (!IsSafeCameraHost(host)) return 0;
    // A separate buffer, because the formatter reads the template while it writes out.
    char tmpl[kRequestBufferSize];
    const size_t templateLength = BuildStreamRequestText(cameraType, tmpl, sizeof tmpl);
    if (templateLength == 0) return 0;
    size_t n;
    // Formatted here: every non-push kind, plus the push types that print the host. Other push
    // templates go out verbatim, so any conversion text in them is sent as it stands.
    if (CaptureKindOf(cameraType) != CaptureKind::MjpegPush || PushRequestTakesHost(cameraType)) {
        RequestArgs args;
        args.number = number;
        args.text = host;
        n = FormatRequestTemplate(std::string_view(tmpl, templateLength), args, out, outSize);
    } else {
        // Copies the template with its terminator (n+1 bytes), and only when there is room for
        // that terminator.
        n = templateLength < outSize ? templateLength : 0;
        if (n) std::memcpy(out, tmpl, n + 1);
    }
    if (n == 0) return Cleared(out);
    // CompleteRequestCredential returns 0 without touching out, so the clearing happens here.
    n = CompleteRequestCredential(out, n, outSize, token);
    return n ? n : Cleared(out);
}

// Zeroes all 128 bytes first so both fields are NUL-padded. Each text is cut to 63 bytes, which
// leaves bytes 63 and 127 as terminators. Example: a 100-byte user fills bytes 0..62.
void BuildLoginBlock(std::string_view user, std::string_view password, uint8_t out[kLoginBlockSize]) {
    std::memset(out, 0, kLoginBlockSize);
    const size_t u = user.size() < kLoginFieldSize ? user.size() : kLoginFieldSize - 1;
    const size_t p = password.size() < kLoginFieldSize ? password.size() : kLoginFieldSize - 1;
    std::memcpy(out, user.data(), u);
    std::memcpy(out + kLoginFieldSize, password.data(), p);
}

bool UsesLoginBlock(int cameraType) { return cameraType == 110 || cameraType == 111; }

// Picks the pattern row for the record's type. It then fills the row's %s with the host and, when
// the row has a port, its %d with that port.
bool BuildRtspUrlText(const CameraRecord& record, char* out, size_t outSize) {
    const RtspPattern* pattern = nullptr;
    for (const RtspPattern& p : kRtspPatterns)
        if (record.cameraType >= p.first && record.cameraType <= p.last) pattern = &p;
    // Returns before writing anything, so out keeps its old text for types with no pattern.
    if (!pattern || outSize == 0) return false;
    const std::string_view host = CameraHostText(record);
    if (!IsSafeCameraHost(host)) {
        out[0] = '\0';
        return false;
    }
    RequestArgs args;
    args.text = host;
    // -1 takes the record's videoPort; any other value is the row's own port.
    const int port = pattern->port < 0 ? record.videoPort : pattern->port;
    // Only rows that print a port check the range; a videoPort outside 0..65535 empties out and
    // fails. Port-less rows pass 0, which their pattern never reads.
    if (pattern->port != 0 && (port < 0 || port > 65535)) {
        out[0] = '\0';
        return false;
    }
    args.number = static_cast<uint32_t>(port);
    // A result too long for out comes back as 0, so the call returns false with an empty out.
    return FormatRequestTemplate(pattern->pattern, args, out, outSize) != 0;
}

// Same row lookup as BuildRtspUrlText, mapping the port column: -1 to VideoPort, 0 to Host, and
// any other value to Fixed.
RtspPortSource RtspPortSourceOf(int cameraType) {
    for (const RtspPattern& p : kRtspPatterns) {
        if (cameraType < p.first || cameraType > p.last) continue;
        if (p.port < 0) return RtspPortSource::VideoPort;
        return p.port == 0 ? RtspPortSource::Host : RtspPortSource::Fixed;
    }
    return RtspPortSource::None;
}

// Copies the first matching row into a SetupRequest. A type in no row keeps the defaults: sender
// None and tries 0.
SetupRequest SetupRequestFor(int cameraType) {
    SetupRequest r;
    for (const SetupEntry& s : kSetupRequests) {
        if (cameraType < s.first || cameraType > s.last) continue;
        r.sender = s.sender;
        r.format = s.format;
        // Null extras stay as empty views, and callers skip them by checking empty().
        if (s.extra1) r.extras[0] = s.extra1;
        if (s.extra2) r.extras[1] = s.extra2;
        r.tries = s.tries;
        break;
    }
    return r;
}

// Writes the token, then "\r\n\r\n". An empty token gives just the four line-break bytes, so a
// block that fits never has length 0.
size_t BuildAuthorizationBlock(std::string_view token, char* out, size_t outSize) {
    if (outSize == 0) return 0;
    out[0] = '\0';
    size_t n = 0;
    if (!Append(out, outSize, &n, token) || !Append(out, outSize, &n, "\r\n\r\n")) return Cleared(out);
    return n;
}

// Builds "Authorization: Basic " plus block in a 256-byte stack buffer, uses it as the %s text of
// the type's format, then zeroes it. The prefix is 21 bytes, so a block longer than 234 bytes
// fails. Without a token the request still carries "Authorization: Basic " with nothing after it,
// followed by the empty line.
size_t BuildSetupRequestText(int cameraType, std::string_view block, char* out, size_t outSize) {
    const SetupRequest setup = SetupRequestFor(cameraType);
    if (setup.sender == SetupSender::None) {
        // With outSize 0 nothing is written at all.
        if (outSize) out[0] = '\0';
        return 0;
    }
    char credential[256];
    size_t n = 0;
    credential[0] = '\0';
    if (!Append(credential, sizeof credential, &n, "Authorization: Basic ") ||
        !Append(credential, sizeof credential, &n, block))
        return outSize ? Cleared(out) : 0;
    RequestArgs args;
    args.text = std::string_view(credential, n);
    const size_t length = FormatRequestTemplate(setup.format, args, out, outSize);
    // Zeroed after formatting so the credential copy does not stay on the stack; out itself still
    // holds the credential.
    std::memset(credential, 0, sizeof credential);
    return length;
}
