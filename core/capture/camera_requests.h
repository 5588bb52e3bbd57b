// What the core sends to a camera, chosen by the record's camera type: the
// HTTP request of each capture kind, the RTSP address, the one-off set-up
// requests and the login block of the proprietary stream.
//
// The templates are fixed data. Their only conversions are "%d" and "%06d"
// (the request number), "%s" (the host, or the credential block of a set-up
// request) and "%%"; they are filled by FormatRequestTemplate, never by a
// printf-style call, so no record text is ever used as a format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct CameraRecord;

// Room for any request the capture side builds, terminator included.
constexpr size_t kRequestBufferSize = 1024;
constexpr size_t kLoginBlockSize = 128;
constexpr size_t kLoginFieldSize = 64;

// The record's host text: up to its first NUL, or the whole field when it
// holds none.
std::string_view CameraHostText(const CameraRecord& record);

// A host goes into request lines, headers and URLs: it must be non-empty and
// hold no control character, space or DEL, so a record cannot add a header
// line or split a request. Such a host is never connected to.
bool IsSafeCameraHost(std::string_view host);

// The stream template of a camera type (request line, "\r\n", header set),
// written to out and terminated. Returns its length; 0 (and an empty text)
// when the type has none or out is too small.
size_t BuildStreamRequestText(int cameraType, char* out, size_t outSize);

// Push-kind types whose template is formatted with the host at each connect.
bool PushRequestTakesHost(int cameraType);

struct RequestArgs {
    uint32_t number = 0;      // "%d", "%06d"
    std::string_view text;    // "%s"
};

// Fills a template: "%d"/"%06d" take args.number, "%s" args.text, "%%" is one
// percent sign. Returns the length written (terminated), or 0 when the
// template holds any other conversion or the result does not fit.
size_t FormatRequestTemplate(std::string_view tmpl, const RequestArgs& args, char* out, size_t outSize);

// Completes a stream request whose header set ends with the opening of the
// credential line ("Authorization: Basic "). With a token: the token and the
// closing empty line are appended. Without one (empty token): the request is
// cut at "Authorization" and ends with an empty line instead. A request that
// has no credential line is left as it is. Returns the new length, or 0 when
// the result would not fit in outSize (the request is then unchanged).
size_t CompleteRequestCredential(char* request, size_t length, size_t outSize, std::string_view token);

// The request a capture loop sends for a type. The template is filled: for
// the server-push kind only the types that name the host take it and every
// other template goes as it is; the one-picture kinds take number and host.
// Its credential line is then completed with token, or dropped when token is
// empty. Returns the length (terminated), or 0 when the type has no template,
// the host is unsafe or the result does not fit.
size_t BuildCameraRequest(int cameraType, std::string_view host, uint32_t number, std::string_view token,
                          char* out, size_t outSize);

// The 128-byte login block of the proprietary stream (types 110 and 111):
// account in bytes 0..63, password in 64..127, each NUL-padded and cut to 63.
void BuildLoginBlock(std::string_view user, std::string_view password, uint8_t out[kLoginBlockSize]);
bool UsesLoginBlock(int cameraType);
// The TCP port a push stream connects to: 6002 for the login-block types,
// else the record's HTTP port.
constexpr int kLoginStreamPort = 6002;

// RTSP address of the RTSP types. Returns false and leaves out unchanged for
// other types; returns false with an empty out when the host is unsafe.
bool BuildRtspUrlText(const CameraRecord& record, char* out, size_t outSize);

// Where a camera type's RTSP address takes its port from.
enum class RtspPortSource {
    None,       // no RTSP address
    VideoPort,  // the record's videoPort
    Host,       // none of its own: a port goes into the host text ("host:port")
    Fixed,      // always kRtspFixedPort
};
constexpr int kRtspFixedPort = 554;
RtspPortSource RtspPortSourceOf(int cameraType);

// Set-up requests sent once before streaming.
enum class SetupSender {
    None,
    EncoderCgi,        // SetupEncoderCgi
    VbHtmResolution,   // SetupVbHtmResolution
    MultimediaCgi,     // SetupMultimediaCgi
    AdminImageCgi,     // SetupAdminImageCgi
    VbHtmVideoCodec,   // SetupVbHtmVideoCodec
};

struct SetupRequest {
    SetupSender sender = SetupSender::None;
    std::string_view format;       // one "%s": "Authorization: Basic " and the credential block
    std::string_view extras[2];    // sent after the request, each in its own send
    int tries = 0;
};

// The set-up request of a type; sender None when it has none.
SetupRequest SetupRequestFor(int cameraType);

// The credential block of a set-up request: the Basic token and the empty
// line, or only the empty line without a token. Returns its length (0 when
// it does not fit).
size_t BuildAuthorizationBlock(std::string_view token, char* out, size_t outSize);

// The whole set-up request text for a type: its format filled with
// "Authorization: Basic " and the credential block (BuildAuthorizationBlock's
// output). Returns its length, or 0 when the type has none or the result
// does not fit.
size_t BuildSetupRequestText(int cameraType, std::string_view block, char* out, size_t outSize);
