// Gives a program the icon of an ".ico" file (its icon group 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The images of an ".ico" file and the group resource that names them
// (icon ids 1..n); false when the bytes are no icon file.
struct IconResources {
    std::vector<std::vector<uint8_t>> images;
    std::vector<uint8_t> group;
};
bool ParseIconFile(const uint8_t* bytes, size_t size, IconResources* out);

// False when the icon file is damaged or the program cannot be updated.
bool SetProgramIcon(const std::string& program, const std::vector<uint8_t>& icoBytes);
