// What the computation reads of the tax year: its dates and thresholds
// (TaxYearParams, kParams2017), the element day numbers and the region table.
// They live in the bottom layer because the screens read them too.
#pragma once

#include "base/date.h"
#include "base/region.h"
#include "base/tax_year.h"
