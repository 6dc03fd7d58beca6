// Shared by the benchmarks: a temporary stage folder and a form with silent boxes.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "game/MainForm.h"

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

class BenchStageDir {
public:
    BenchStageDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quenwick-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        FPath = tmpl;
        FOld = std::filesystem::current_path();
        std::filesystem::current_path(FPath);
    }
    ~BenchStageDir() {
        std::error_code ec;
        std::filesystem::current_path(FOld, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(FPath / name, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path FPath;
    std::filesystem::path FOld;
};

struct BenchGame {
    TApplication app;
    int errors = 0;
    std::unique_ptr<TfmMain> form;
    BenchGame() {
        app.OnErrorBox = [this](const std::string&, const std::string&) { ++errors; };
        app.OnMessageBox = [](const std::string&, const std::string&, int) { return 1; };
        form = std::make_unique<TfmMain>(app);
    }
};
