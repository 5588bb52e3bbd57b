// The caller id: which host drives this module. It selects the section of
// "zentrirc.ini" that holds the host's view settings and, in places, host
// behaviour. Each module that compiles this file (the core, the
// configuration library) keeps its own id.
#pragma once

// Until a host sets it, so every setting read while the library loads
// comes from [SCCTV].
constexpr int kInitialCallerId = 4;
// The browser control, whose views are fed by their host.
constexpr int kBrowserCallerId = 2;
// The picture utility.
constexpr int kPictureUtilityCallerId = 128;

// The lens a new record gets: the picture utility opens 180-degree
// pictures, every other host full-circle fisheyes.
constexpr int DefaultLensTypeFor(int callerId) { return callerId == kPictureUtilityCallerId ? 8 : 2; }

int GetCallerId();
void SetCallerIdValue(int id);

// 0 "CCTV", 1 "PCCTV", 2 "WCCTV", 4 "SCCTV", any other "CCTV".
const char* SettingsSectionFor(int callerId);

// The section of the caller id in force now (see CallerSectionPin).
const char* CallerSection();

// The start-up runs once, before the first window, possibly after a host
// has already set its id. Its reads must still land where they did when the
// start-up ran at load time, so it pins the section to the load-time id
// while it runs.
class CallerSectionPin {
public:
    explicit CallerSectionPin(int callerId);
    ~CallerSectionPin();
    CallerSectionPin(const CallerSectionPin&) = delete;
    CallerSectionPin& operator=(const CallerSectionPin&) = delete;

private:
    int previous_;
};
