// Start-up of the core library.
//
// The library entry runs under the loader lock, where loading another
// library, registering window classes, creating windows (the drive scan)
// and reading the registry are not safe. It therefore only sets the error
// mode, makes the snapshot folder, keeps the module and reads "User.dat";
// everything else of the start-up runs once, in its usual order, on the
// first call of any export (every export calls EnsureHalvornikStarted
// first). The settings it reads come from the section of the caller id the
// library has at load time, as if it had run in the entry.
#pragma once

#include <windows.h>

// Runs the start-up once (proxy settings, then HalvornikInit's work) and
// returns its result on every call: 1 when the language library was loaded
// and every window class registered, else 0. Re-entry from within the
// start-up returns 0 at once.
int EnsureHalvornikStarted();

// The work of HalvornikInit, in order; returns its result.
int RunHalvornikInit();

// Asked for before the first call of a process that only plays one given
// recording (a pack's player): its start-up scans no drives and lists no
// recordings, so it makes no recording folder on the machine's drives. No
// effect once the core has started.
void StartAsPlayerOnly();
// The recording drives, for what records or lists recordings: scanned now
// when the start-up left them out.
void EnsureRecordingDrives();

// Registers the tooltip class and the core's window classes (after reading
// the mouse setting, the network-storage settings and scanning the
// recording drives). 1 when all were registered; 0 at the first failure.
int RegisterHalvornikClasses();

// The library entry's work for every reason (under the loader lock): error
// mode, snapshot folder, module handle, "User.dat".
void RunEntryWork(HMODULE module);

// Exported: EnsureHalvornikStarted's result.
extern "C" int __stdcall HalvornikInit();
