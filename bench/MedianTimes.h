// A console reporter that also keeps each benchmark's real time per iteration
// (the median when the run is repeated), so a program can print its ratios
// against a yardstick measured in the same run.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class MedianTimesReporter : public benchmark::ConsoleReporter {
public:
    MedianTimesReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                m_times[name] = r.GetAdjustedRealTime();
                m_median.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !m_median.count(name)) {
                m_times[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& Times() const { return m_times; }

private:
    std::map<std::string, double> m_times;
    std::set<std::string> m_median;
};
