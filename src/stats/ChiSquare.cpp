#include "stats/ChiSquare.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stats {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEps = 1e-16;
constexpr int kMaxIterations = 1000;

// Series of P(a, x), good for x < a + 1.
double GammaSeries(double a, double x) {
    double term = 1.0 / a, sum = term;
    for (int n = 1; n < kMaxIterations; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * kEps) break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Continued fraction of Q(a, x) = 1 - P(a, x) (modified Lentz), good for x >= a + 1.
double GammaFraction(double a, double x) {
    constexpr double kTiny = 1e-300;
    double b = x + 1.0 - a, c = 1.0 / kTiny, d = 1.0 / b, h = d;
    for (int i = 1; i < kMaxIterations; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < kEps) break;
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

}  // namespace

double RegularisedGammaP(double a, double x) {
    if (!(a > 0.0) || !(x >= 0.0)) return kNaN;
    if (x == 0.0) return 0.0;
    if (std::isinf(x)) return 1.0;
    return x < a + 1.0 ? GammaSeries(a, x) : 1.0 - GammaFraction(a, x);
}

double RegularisedGammaQ(double a, double x) {
    if (!(a > 0.0) || !(x >= 0.0)) return kNaN;
    if (x == 0.0) return 1.0;
    if (std::isinf(x)) return 0.0;
    return x < a + 1.0 ? 1.0 - GammaSeries(a, x) : GammaFraction(a, x);
}

double ChiSquareCdf(double x, double nu) { return RegularisedGammaP(nu / 2.0, x / 2.0); }

double ChiSquareQuantile(double p, double nu) {
    if (!(p > 0.0 && p < 1.0) || !(nu > 0.0) || std::isinf(nu)) return kNaN;
    // Bracket the root, then halve the bracket until it is as narrow as a double allows.
    // Above the median the upper tail is compared, which keeps its digits near 1.
    const bool upper = p > 0.5;
    auto below = [&](double x) {
        return upper ? RegularisedGammaQ(nu / 2.0, x / 2.0) > 1.0 - p : ChiSquareCdf(x, nu) < p;
    };
    double lo = 0.0, hi = std::max(1.0, nu);
    while (below(hi)) {
        lo = hi;
        hi *= 2.0;
        if (hi > 1e300) return kNaN;
    }
    for (int i = 0; i < 2000 && hi - lo > 1e-15 * hi; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (below(mid)) lo = mid;
        else hi = mid;
    }
    return (lo + hi) / 2.0;
}

Interval DeviationInterval(double dev, double edf, double level) {
    if (!(edf > 0.0) || !(level > 0.0 && level < 1.0)) return {kNaN, kNaN};
    const double upper = ChiSquareQuantile((1.0 + level) / 2.0, edf);
    const double lower = ChiSquareQuantile((1.0 - level) / 2.0, edf);
    return {dev * std::sqrt(edf / upper), dev * std::sqrt(edf / lower)};
}

}  // namespace stats
