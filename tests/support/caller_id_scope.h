// Sets the module's caller id for one test and puts the previous one back.
#pragma once

#include "core/startup/caller_id.h"

namespace zentri_test {

class CallerIdScope {
public:
    explicit CallerIdScope(int id) : previous_(GetCallerId()) { SetCallerIdValue(id); }
    ~CallerIdScope() { SetCallerIdValue(previous_); }
    CallerIdScope(const CallerIdScope&) = delete;
    CallerIdScope& operator=(const CallerIdScope&) = delete;

private:
    int previous_;
};

}  // namespace zentri_test
