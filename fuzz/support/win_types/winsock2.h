// See windows.h beside this file: the socket types only.
#pragma once

#include "windows.h"

typedef uintptr_t SOCKET;
#define INVALID_SOCKET (~SOCKET{0})
struct in_addr {
    uint32_t s_addr;
};
struct sockaddr_in {
    int16_t sin_family;
    uint16_t sin_port;
    in_addr sin_addr;
    char sin_zero[8];
};

#define AF_INET 2
typedef unsigned short u_short;
inline u_short htons(u_short v) { return static_cast<u_short>((v << 8) | (v >> 8)); }
