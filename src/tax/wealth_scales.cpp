#include "tax/wealth_scales.h"

#include <array>

namespace libratex::tax {
namespace {

// The state scale is Ley 19/1991 art. 30; the others are the scales the
// regions enacted for 2017 where they have one.  As published, each quota
// at a bound was rounded bracket by bracket, so a quota may stand up to a
// cent off the exact sum of the brackets below; the tables keep the
// published figures.

constexpr Bracket kState[] = {
    {0.00, 0.00, 0.002},           {167129.45, 334.26, 0.003},      {334252.88, 835.63, 0.005},
    {668499.75, 2506.86, 0.009},   {1336999.51, 8523.36, 0.013},    {2673999.01, 25904.35, 0.017},
    {5347998.03, 71362.33, 0.021}, {10695996.06, 183670.29, 0.025},
};
constexpr Bracket kAndalusia[] = {
    {0.00, 0.00, 0.0024},           {167129.45, 401.11, 0.0036},
    {334252.88, 1002.75, 0.0061},   {668499.75, 3041.66, 0.0109},
    {1336999.51, 10328.31, 0.0157}, {2673999.01, 31319.20, 0.0206},
    {5347998.03, 86403.58, 0.0254}, {10695996.06, 222242.73, 0.0303},
};
constexpr Bracket kAsturias[] = {
    {0.00, 0.00, 0.0022},           {167129.45, 367.68, 0.0033},    {334252.88, 919.19, 0.0056},
    {668499.75, 2790.97, 0.0102},   {1336999.51, 9609.67, 0.0148},  {2673999.01, 29397.26, 0.0197},
    {5347998.03, 82075.05, 0.0248}, {10695996.06, 214705.40, 0.03},
};
// The Balearic fourth bound was once printed 1363739.51; the quota of
// 11649.06 that follows it is the one of 1336739.51, the bound of the law.
constexpr Bracket kBalearic[] = {
    {0.00, 0.00, 0.0028},           {170472.04, 477.32, 0.0041},
    {340937.94, 1176.23, 0.0069},   {681869.75, 3528.67, 0.0124},
    {1336739.51, 11649.06, 0.0179}, {2727479.00, 36543.30, 0.0235},
    {5454958.00, 100639.06, 0.029}, {10909915.99, 258832.84, 0.0345},
};
constexpr Bracket kCatalonia[] = {
    {0.00, 0.00, 0.0021},
    {167129.45, 350.97, 0.00315},
    {334252.88, 877.41, 0.00525},
    {668499.75, 2632.21, 0.00945},
    {1336999.51, 8949.54, 0.01365},
    {2673999.01, 27199.58, 0.01785},
    {5347998.03, 74930.46, 0.02205},
    {10695996.06, 192853.82, 0.0275},
};
constexpr Bracket kExtremadura[] = {
    {0.00, 0.00, 0.003},
    {167129.45, 501.39, 0.0045},
    {334252.88, 1253.44, 0.0075},
    {668499.75, 3760.30, 0.0135},
    {1336999.51, 12785.04, 0.0195},
    {2673999.01, 38856.53, 0.0255},
    {5347998.03, 107043.51, 0.0315},
    {10695996.06, 275505.45, 0.0375},
};
// Galicia's quota at the third bound is a cent above Andalusia's.
constexpr Bracket kGalicia[] = {
    {0.00, 0.00, 0.0024},           {167129.45, 401.11, 0.0036},
    {334252.88, 1002.76, 0.0061},   {668499.75, 3041.66, 0.0109},
    {1336999.51, 10328.31, 0.0157}, {2673999.01, 31319.20, 0.0206},
    {5347998.03, 86403.58, 0.0254}, {10695996.06, 222242.73, 0.0303},
};
// Murcia's first rate was once printed 0.25 %; the quota of 401.11 at the
// first bound is 0.24 % of it, the rate of the law.
constexpr Bracket kMurcia[] = {
    {0.00, 0.00, 0.0024},           {167129.45, 401.11, 0.0036},    {334252.88, 1002.75, 0.006},
    {668499.75, 3008.23, 0.0108},   {1336999.51, 10228.03, 0.0156}, {2673999.01, 31085.22, 0.0204},
    {5347998.03, 85634.80, 0.0252}, {10695996.06, 220404.35, 0.03},
};
constexpr Bracket kValencia[] = {
    {0.00, 0.00, 0.0025},           {167129.45, 417.82, 0.0037},
    {334252.88, 1036.18, 0.0062},   {668499.75, 3108.51, 0.0112},
    {1336999.51, 10595.71, 0.0162}, {2673999.01, 32255.10, 0.0212},
    {5347998.03, 88943.88, 0.0262}, {10695996.06, 229061.43, 0.0312},
};

constexpr auto P = ScaleRounding::kProductOnly;
constexpr auto U = BoundSide::kUpperBracket;
constexpr ScaleTable kT00{200, "PATRIMONIO ESTATAL", kState, P, U};
constexpr ScaleTable kT01{201, "PATRIMONIO ANDALUCIA", kAndalusia, P, U};
constexpr ScaleTable kT03{203, "PATRIMONIO ASTURIAS", kAsturias, P, U};
constexpr ScaleTable kT04{204, "PATRIMONIO ILLES BALEARS", kBalearic, P, U};
constexpr ScaleTable kT09{209, "PATRIMONIO CATALUNA", kCatalonia, P, U};
constexpr ScaleTable kT10{210, "PATRIMONIO EXTREMADURA", kExtremadura, P, U};
constexpr ScaleTable kT11{211, "PATRIMONIO GALICIA", kGalicia, P, U};
constexpr ScaleTable kT13{213, "PATRIMONIO REGION DE MURCIA", kMurcia, P, U};
constexpr ScaleTable kT17{217, "PATRIMONIO COMUNIDAD VALENCIANA", kValencia, P, U};

constexpr std::array<const ScaleTable*, 9> kAll = {
    &kT00, &kT01, &kT03, &kT04, &kT09, &kT10, &kT11, &kT13, &kT17,
};

}  // namespace

const ScaleTable& WealthScaleTable(int region) {
  for (const ScaleTable* t : kAll) {
    if (t->number == 200 + region && region != 0) return *t;
  }
  return kT00;
}

std::span<const ScaleTable* const> AllWealthScaleTables() { return kAll; }

}  // namespace libratex::tax
