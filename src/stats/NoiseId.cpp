#include "stats/NoiseId.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace stats {

namespace {

// Lag-1 autocorrelation after taking out the mean.
double Lag1(const std::vector<double>& z) {
    double mean = 0.0;
    for (double v : z) mean += v;
    mean /= static_cast<double>(z.size());
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < z.size(); ++i) {
        const double a = z[i] - mean;
        den += a * a;
        if (i + 1 < z.size()) num += a * (z[i + 1] - mean);
    }
    return den > 0.0 ? num / den : 0.0;
}

// Least-squares line through the averages against their index, taken out:
// a drift would otherwise read as random-walk noise.
void Detrend(std::vector<double>& z) {
    const double n = static_cast<double>(z.size());
    const double tMean = (n - 1.0) / 2.0;
    double zMean = 0.0;
    for (double v : z) zMean += v;
    zMean /= n;
    double sxy = 0.0, sxx = 0.0;
    for (std::size_t i = 0; i < z.size(); ++i) {
        const double t = static_cast<double>(i) - tMean;
        sxy += t * (z[i] - zMean);
        sxx += t * t;
    }
    const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
    for (std::size_t i = 0; i < z.size(); ++i) z[i] -= zMean + slope * (static_cast<double>(i) - tMean);
}

// Expected B1 for N averages of noise with exponent mu (Barnes).
double ExpectedB1(double n, double mu) {
    if (mu == 0.0) return n * std::log(n) / (2.0 * (n - 1.0) * std::log(2.0));
    return n * (1.0 - std::pow(n, mu)) / (2.0 * (n - 1.0) * (1.0 - std::pow(2.0, mu)));
}

}  // namespace

int Lag1NoiseAlpha(std::span<const double> averages, int dmax) {
    std::vector<double> z(averages.begin(), averages.end());
    Detrend(z);
    for (int d = 0;; ++d) {
        const double r1 = Lag1(z);
        const double rho = r1 / (1.0 + r1);
        if (rho < 0.25 || d >= dmax || z.size() < 3) {
            const int alpha = -static_cast<int>(std::lround(2.0 * rho)) - 2 * d;
            return std::clamp(alpha, dmax >= 3 ? -4 : -2, 2);
        }
        for (std::size_t i = 0; i + 1 < z.size(); ++i) z[i] = z[i + 1] - z[i];
        z.pop_back();
    }
}

int B1NoiseAlpha(std::span<const double> averages) {
    const double n = static_cast<double>(averages.size());
    if (averages.size() < 2) return 0;
    double mean = 0.0;
    for (double v : averages) mean += v;
    mean /= n;
    double ss = 0.0, as = 0.0;
    for (std::size_t i = 0; i < averages.size(); ++i) {
        ss += (averages[i] - mean) * (averages[i] - mean);
        if (i + 1 < averages.size()) as += (averages[i + 1] - averages[i]) * (averages[i + 1] - averages[i]);
    }
    const double standard = ss / (n - 1.0), allan = as / (2.0 * (n - 1.0));
    if (!(allan > 0.0)) return 0;
    const double b1 = standard / allan;
    // mu = -2 (white or flicker phase: taken as flicker), -1, 0, 1; the
    // boundaries lie at the geometric means of neighbouring expectations.
    constexpr int kAlpha[] = {1, 0, -1, -2};
    constexpr double kMu[] = {-2.0, -1.0, 0.0, 1.0};
    for (int k = 0; k < 3; ++k)
        if (b1 < std::sqrt(ExpectedB1(n, kMu[k]) * ExpectedB1(n, kMu[k + 1]))) return kAlpha[k];
    return kAlpha[3];
}

std::optional<int> IdentifyNoise(const CGridSeries& grid, std::size_t m, bool hadamard) {
    std::vector<double> z;
    z.reserve(std::min(grid.Slots() / m, kMostAverages));
    for (std::size_t first = 0; first + m <= grid.Slots() && z.size() < kMostAverages; first += m)
        if (const std::optional<double> a = grid.Average(first, m)) z.push_back(*a);
    if (z.size() >= kLag1MinAverages) return Lag1NoiseAlpha(z, hadamard ? 3 : 2);
    if (z.size() >= kB1MinAverages) return B1NoiseAlpha(z);
    return std::nullopt;
}

}  // namespace stats
