// A stand-in for a test program, run by the runner's test:
//   runner_probe COUNT_FILE EXIT_CODE [--gtest_list_tests]
// adds a line to COUNT_FILE for every run ("run" and the Wine prefix it ran
// in) and ends with EXIT_CODE; asked for its list, it prints one with
// Windows line ends, as googletest does.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef RUNNER_PROBE_MISSING_DLL
extern "C" __declspec(dllimport) int RunnerProbeAbsent();
#endif

namespace {

int CountRuns(const char* path) {
    int runs = 0;
    if (FILE* f = std::fopen(path, "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) runs += c == '\n';
        std::fclose(f);
    }
    if (FILE* f = std::fopen(path, "ab")) {
        const char* prefix = std::getenv("WINEPREFIX");
        std::fprintf(f, "run %s\n", prefix ? prefix : "");
        std::fclose(f);
    }
    return runs + 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int run = CountRuns(argv[1]);
#ifdef RUNNER_PROBE_LATE_START
    if (run == 1) return 1;
    char mark[1024];
    const DWORD length = GetEnvironmentVariableA("ZENTRI_START_MARK", mark, sizeof mark);
    if (length > 0 && length < sizeof mark) {
        HANDLE file = CreateFileA(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
#else
    (void)run;
#endif
#ifdef RUNNER_PROBE_MISSING_DLL
    if (argc > 100) return RunnerProbeAbsent();
#endif
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            std::fputs("Probe.\n  Runs\n", stdout);  // text mode: CR LF
            std::fflush(stdout);
        }
    }
    return std::atoi(argv[2]);
}
