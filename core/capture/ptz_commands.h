// PTZ commands of the mechanical pan-tilt-zoom cameras: type 131 (every
// command through "/SetPTZ.cgi") and types 198 and 199 (pan, tilt and zoom
// through "/-wvhttp-01-/control.cgi", the rest through "/SetPTZ.cgi"). Each
// command is one short HTTP request on a connection of its own.
//
// The request goes out on a short-lived thread of its own, so a camera that
// does not answer, or a name that does not resolve, costs the window's
// thread at most kPtzWaitMs; the request's own socket never meets the
// capture thread's.
#pragma once

#include <cstddef>
#include <string_view>

struct ViewContext;

// Command codes (the argument is a preset number or a speed; 0 where the
// command needs none).
enum PtzCommand {
    kPtzZoomIn = 5,
    kPtzZoomOut = 6,
    kPtzPanLeft = 7,
    kPtzPanRight = 8,
    kPtzTiltUp = 9,
    kPtzTiltDown = 10,
    kPtzGotoPoint = 11,
    kPtzStorePreset = 12,
    kPtzIrisOpen = 13,
    kPtzIrisClose = 14,
    kPtzFocusFar = 15,
    kPtzFocusNear = 16,
    kPtzSetSpeed = 17,
    kPtzPanStart = 18,
    kPtzPanStop = 19,
    kPtzPatrolStart = 20,
    kPtzPatrolStop = 21,
};

constexpr int kPtzConnectWaitMs = 1000;
constexpr int kPtzReplyWaitMs = 1500;
constexpr int kPtzWaitMs = 3000;  // the most a command holds the window's thread
constexpr size_t kPtzReplyBytes = 2000;

inline constexpr char kTextPtzSocketFail[] = "PTZ Socket Create Fail !!";
inline constexpr char kTextPtzSendFail[] = "PTZ Command Send Unsuccessful !!";

// The camera types that take PTZ commands.
bool HasMechanicalPTZ(int cameraType);

// Steps of types 198 and 199 for an argument (a speed, or a drag's
// distance): 400 and 300 for 0, else (400 x s - 4000) / 100 and
// (300 x s - 3000) / 100, never below 1 (a step of 0 or below would ask the
// camera for nothing, or for the other way) nor above the largest relative
// move the protocol's hundredths of a degree can mean: a whole turn of pan,
// half a turn of tilt.
constexpr int kPtzLargestPanStep = 36000;
constexpr int kPtzLargestTiltStep = 18000;
int PtzPanStep(int argument);
int PtzTiltStep(int argument);

// The whole request of a command for a camera type: its request line, the
// header lines of its kind, "Authorization: Basic " and the credential
// block (BuildAuthorizationHeader's output, which ends the header). Returns
// the length written (terminated), or 0 when the type has no PTZ, the code
// lies outside 5..21 or the result does not fit.
size_t BuildPTZRequest(int cameraType, int code, int argument, std::string_view credentialBlock, char* out,
                       size_t outSize);

// Sends a command for a view of type 131, 198 or 199 whose ptzMode is 1, 3
// or 5. 1 when it was sent and answered; 0 otherwise (nothing is sent for
// other types, modes and codes). A failure shows one status line on the view.
int SendPTZCommand(ViewContext* view, int code, int argument);
// The senders of the two kinds (the same exchange; the request differs).
int SendSetPTZCgi(ViewContext* view, int code, int argument);
int SendControlCgiPTZ(ViewContext* view, int code, int argument);
