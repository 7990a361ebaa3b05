#include "chart/RunExtremes.h"

#include <algorithm>

void CRunExtremes::Clear() {
    m_small.clear();
    m_big.clear();
}

void CRunExtremes::Extend(std::span<const double> values) {
    while ((m_small.size() + 1) * kBlock <= values.size()) {
        const std::size_t from = m_small.size() * kBlock;
        Pair p{values[from], values[from]};
        for (std::size_t k = from + 1; k < from + kBlock; ++k) p = Join(p, {values[k], values[k]});
        m_small.push_back(p);
        if (m_small.size() % kBlock == 0) {
            const std::size_t s = m_small.size() - kBlock;
            Pair b = m_small[s];
            for (std::size_t k = s + 1; k < m_small.size(); ++k) b = Join(b, m_small[k]);
            m_big.push_back(b);
        }
    }
}

void CRunExtremes::DropFront(std::size_t n) {
    const std::size_t small = std::min(m_small.size(), n / kBlock), big = std::min(m_big.size(), n / kBigBlock);
    m_small.erase(m_small.begin(), m_small.begin() + static_cast<std::ptrdiff_t>(small));
    m_big.erase(m_big.begin(), m_big.begin() + static_cast<std::ptrdiff_t>(big));
}

std::pair<double, double> CRunExtremes::Range(std::span<const double> values, std::size_t first,
                                              std::size_t last) const {
    Pair p{values[first], values[first]};
    std::size_t k = first;
    auto one = [&](std::size_t end) {
        for (; k < end; ++k) p = Join(p, {values[k], values[k]});
    };
    // Readings up to the next block edge, small blocks up to a big block's
    // edge, big blocks, then back down. Only blocks already made are used.
    const std::size_t smallEnd = std::min(last, m_small.size() * kBlock);
    const std::size_t bigEnd = std::min(last, m_big.size() * kBigBlock);
    one(std::min(last, (k + kBlock - 1) / kBlock * kBlock));
    for (; k + kBlock <= smallEnd && k % kBigBlock != 0; k += kBlock) p = Join(p, m_small[k / kBlock]);
    for (; k + kBigBlock <= bigEnd; k += kBigBlock) p = Join(p, m_big[k / kBigBlock]);
    for (; k + kBlock <= smallEnd; k += kBlock) p = Join(p, m_small[k / kBlock]);
    one(last);
    return p;
}
