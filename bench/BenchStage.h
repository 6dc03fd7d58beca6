// Shared by the benchmarks: their main, which keeps freed memory so that every run pays the same.
// Stage folders and games are the tests' (tests/TempDir.h) and the headless host's (GameSession).
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "shell/host/Session.h"
#include "tests/TempDir.h"

// Page faults are very costly on virtual machines like ours, and glibc hands large freed blocks
// back to the system, so one run of a loop may pay for faults that the next does not: the
// timings would measure the VM. Keeping freed memory makes every run pay the same.
inline void KeepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// The benchmarks' main: Google Benchmark's, with freed memory kept.
inline int RunBenchmarks(int argc, char** argv) {
    KeepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
