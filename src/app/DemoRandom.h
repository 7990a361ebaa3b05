// The C runtime's rand() for the demo readings: a linear congruential
// generator whose state starts at 1, so every run of the program produces the
// same sequence.
#pragma once
#include <cstdint>

class CRuntimeRand {
public:
    explicit CRuntimeRand(std::uint32_t seed = 1) : m_state(seed) {}
    // 0 .. 32767.
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }
    std::uint32_t m_state;
};

// The program's one generator; demo mode is its only user.
extern CRuntimeRand g_demoRand;
