// A camera that is a script: the capture loops' socket layer
// (core/capture/camera_socket.h) for the native build. Each connection the
// loop opens receives the next connection's bytes, in the script's pieces
// (never more than the loop asks for); then the camera closes. Once every
// connection was used the view is told to stop, so a loop run always ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct CameraScript {
    std::vector<std::string> connections;
    std::vector<size_t> pieces;  // receive sizes, cycled; 0 stands for "all the loop asks for"
};

// The script the next loop run plays, from its first connection.
void PlayScript(const CameraScript& script);
// The connection being played (its bytes), or -1 before the first.
int CurrentConnection();
// How many bytes the loop sent to the camera in all.
size_t BytesSent();

}  // namespace fuzz
