// Which vector paths the processor (and the system, which must save the
// wider registers) offers; asked once.
#pragma once

namespace dewarp_cpu {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

inline bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

inline bool HasAvx512() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    }();
    return has;
}

#else

inline bool HasAvx2() { return false; }
inline bool HasAvx512() { return false; }

#endif

}  // namespace dewarp_cpu
