// The chi-square distribution for the confidence intervals of a variance:
// its distribution function through the regularised incomplete gamma
// function, and its quantiles by bisection on that function.
#pragma once

namespace stats {

// P(a, x), the regularised lower incomplete gamma function, a > 0, x >= 0.
double RegularisedGammaP(double a, double x);
// Q(a, x) = 1 - P(a, x), computed directly so the upper tail keeps its digits.
double RegularisedGammaQ(double a, double x);
// The probability that a chi-square variable of `nu` degrees of freedom is at most x.
double ChiSquareCdf(double x, double nu);
// The x with ChiSquareCdf(x, nu) = p, for 0 < p < 1 and nu > 0 (any real
// nu: an equivalent degree of freedom is rarely whole). NaN otherwise.
double ChiSquareQuantile(double p, double nu);

struct Interval {
    double low, high;
};
// The two-sided interval at confidence `level` (0.6827 for one sigma) of a
// deviation `dev` whose variance has `edf` equivalent degrees of freedom:
// dev * sqrt(edf / chi2((1 + level) / 2)) to dev * sqrt(edf / chi2((1 - level) / 2)).
// NaN bounds when edf is not positive.
Interval DeviationInterval(double dev, double edf, double level);

}  // namespace stats
