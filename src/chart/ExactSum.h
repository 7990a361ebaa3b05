// The exact sum of doubles, rounded once at the end: the running sum is
// kept as a list of non-overlapping partial sums (Shewchuk's expansions,
// the method behind Python's math.fsum), so no addend's bits are ever lost
// and the result is the true sum rounded to nearest, ties to even. The
// order of the addends and how they are grouped change nothing, which lets
// block sums built at any time stand for their samples bit for bit.
//
// Sums of finite values must stay finite (readings are below 9.9e37, so a
// store's sum is far from the limit). A value that is not finite is summed
// apart and decides the result, as it would in a plain sum.
#pragma once
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

class CExactSum {
public:
    CExactSum() : m_partials(32) {}

    void Reset() {
        m_nPartials = 0;
        m_special = 0.0;
        m_bSpecial = false;
    }

    void Add(double x) {
        if (!std::isfinite(x)) {
            m_special += x;
            m_bSpecial = true;
            return;
        }
        double* p = m_partials.data();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_nPartials; ++i) {
            double y = p[i];
            if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
            const double hi = x + y;
            const double lo = y - (hi - x);
            if (lo != 0.0) p[kept++] = lo;
            x = hi;
        }
        if (kept == m_partials.size()) m_partials.push_back(0.0);
        m_partials[kept] = x;
        m_nPartials = kept + 1;
    }

    // The partials, smallest first, whose exact sum is the sum so far.
    std::span<const double> Partials() const { return {m_partials.data(), m_nPartials}; }
    bool HasSpecial() const { return m_bSpecial; }

    // The exact sum rounded to the nearest double, ties to even (+0.0 when
    // it is zero).
    double Rounded() const {
        if (m_bSpecial) return m_special;
        std::size_t n = m_nPartials;
        if (n == 0) return 0.0;
        double hi = m_partials[--n];
        double lo = 0.0;
        // Add from the largest down while the additions are exact.
        while (n > 0) {
            const double x = hi;
            const double y = m_partials[--n];
            hi = x + y;
            lo = y - (hi - x);
            if (lo != 0.0) break;
        }
        // hi + lo was rounded half-even; when the partials below lo push the
        // same way, the true sum lies past the half-way point: round away.
        if (n > 0 && ((lo < 0.0 && m_partials[n - 1] < 0.0) || (lo > 0.0 && m_partials[n - 1] > 0.0))) {
            const double y = lo * 2.0;
            const double x = hi + y;
            if (y == x - hi) hi = x;
        }
        return hi == 0.0 ? 0.0 : hi;
    }

private:
    std::vector<double> m_partials;  // the first m_nPartials are in use
    std::size_t m_nPartials = 0;
    double m_special = 0.0;
    bool m_bSpecial = false;
};
