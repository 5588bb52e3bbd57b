// Never shipped beside the probe that imports it.
extern "C" __declspec(dllexport) int RunnerProbeAbsent() { return 7; }
