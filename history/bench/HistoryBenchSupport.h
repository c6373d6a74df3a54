#pragma once

#include "report/ResultRecord.h"

#include <chrono>
#include <filesystem>
#include <string>

// What the history's benches share: a saved result, a history of many copies of it, a folder
// that goes with the bench, and a stopwatch.

// The record of a job as the runner saves it: N = 10, 8 threads, 7 runs.
ResultRecord recordOfAJob();

// A history at path with the record saved once (with its JSON) and copied to count results in
// all, in one transaction (the history's own saves take one each; addCopiesOfFirstResult).
void fillHistory(const std::string& path, const ResultRecord& record, int count);

// A fresh folder under the temporary one, removed with everything in it at the end.
class BenchFolder {
public:
    BenchFolder();
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::string operator/(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

template <typename Work> double millisecondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
