// Which of the ports COM1 to COM10 are present.
#pragma once
#include <string>
#include <vector>

#include "serial/PortId.h"

struct PortInfo {
    PortId id;
    // For a tooltip: the device path and, where known, the adapter's maker,
    // model and serial number.
    std::string description;
};

// Probes COM1 .. COM10 in order and returns the present ones. A port held by
// a program, this one included, is present.
std::vector<PortInfo> EnumeratePorts();
