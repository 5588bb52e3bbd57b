// The Windows side of a loopback test server's control port: a test server
// (tests/loopback_camera, tests/rtsp_server) writes its port to a file that
// an environment variable names, and answers plain HTTP/1.0 GETs of
// "key=value" lines.
#pragma once

#include <string>

namespace test_control {

// The port in the file the environment variable names, 0 when unset or unreadable.
int PortFromFile(const char* environmentVariable);

// GET pathAndQuery from 127.0.0.1:port: the reply's body, and its status in
// *status (0 when there was no reply). Waits up to timeoutMs for each read.
std::string Get(int port, const std::string& pathAndQuery, int* status, unsigned long timeoutMs);

// The number after "key=" at the start of a line of text, 0 when none.
int Field(const std::string& text, const std::string& key);

}  // namespace test_control
