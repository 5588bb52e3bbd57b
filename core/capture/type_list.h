// Membership of a camera type in a list of codes, as the type tables read.
#pragma once

#include <initializer_list>

inline bool TypeIn(int type, std::initializer_list<int> types) {
    for (int t : types)
        if (t == type) return true;
    return false;
}
