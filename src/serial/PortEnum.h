// Which of the ports COM1 to COM10 are present.
#pragma once
#include <string>
#include <vector>

// Probes COM1 .. COM10 in order and returns the names of the present ones
// ("COM1", ...). A port held by a program, this one included, is present.
// When descriptions is given it receives one text per returned name, for a
// tooltip: the device path and, where known, the adapter's maker, model and
// serial number.
std::vector<std::string> EnumeratePorts(std::vector<std::string>* descriptions = nullptr);
