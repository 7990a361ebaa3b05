// Y tick labels written as offsets from one common value, for an axis whose
// full labels would take too much of the chart's width (a 10 MHz reference
// varying by a millihertz reads "+1.0000000000E+07" once, then "0.00030").
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct YOffsetLabels {
    std::string common;               // the common value, "+1.0000000000E+07"
    std::vector<std::string> labels;  // tick value minus the common value, lowest first, each with " -"
};

// The labels of `count` ticks from `bottom` in steps of `step`. The common
// value is the middle of the ticks rounded to the power of ten that spans
// them, written with every digit down to that power; each label keeps the
// decimals of the step. Nothing when there is no common value to take off
// (it rounds to zero) or the ticks are not finite.
std::optional<YOffsetLabels> MakeYOffsetLabels(double bottom, double step, int count);

// Whether two neighbouring labels read the same (a scientific label that
// rounds the step away): such labels tell the ticks apart no better than
// none, and offsets are needed.
bool YLabelsRepeat(const std::vector<std::string>& labels);
