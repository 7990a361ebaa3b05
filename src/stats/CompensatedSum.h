// Neumaier's compensated sum: the rounding error of each addition is kept
// and added back at the end, so long sums of readings stay accurate to the
// last digits whatever their order of magnitude.
#pragma once
#include <cmath>

namespace stats {

class CompensatedSum {
public:
    void Add(double v) {
        const double t = m_sum + v;
        // The smaller operand is the one whose low bits the addition lost.
        if (std::fabs(m_sum) >= std::fabs(v))
            m_error += (m_sum - t) + v;
        else
            m_error += (v - t) + m_sum;
        m_sum = t;
    }
    double Value() const { return m_sum + m_error; }

private:
    double m_sum = 0.0;
    double m_error = 0.0;
};

}  // namespace stats
