// The printed list of a family's element and asset records, with which the
// comparative report of finishing ends (ENTELEME).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "reports/listings.h"
#include "tax/snapshot.h"

namespace libratex::reports {

// The section code as the printed form numbers it ("B " is printed "D ",
// "C " is "B ", ...); codes without a printed number stay as they are.
std::string PrintedSection(std::string_view stored);

// The relation word of a declarant digit in headings: "MATRIM.", "DECLAR.",
// "CONYUG.", or a child's relation label (HIJOnPAR) followed by his number.
std::string DeclarantRelation(const tax::FamilySnapshot& family, int digit);

// Describes a wealth key for the list; the default is the key as the wealth
// items show it (F_DEVUPA: "C3" is shown "D ").
using KeyDescription = std::function<std::string(std::string_view key)>;

// The list of `family`'s elements and wealth items (keys "FA" and "FB"
// left out), declarant by declarant: a rule, "ELEMENTOS DE : " with the
// number, digit, relation and name, the column heads, then one line per
// record.  On paper a new sheet starts, headed again, when the lines reach
// MLONG - 10.  CP850, in the line ends of `setup`.
std::string ElementList(const tax::FamilySnapshot& family, const PageSetup& setup,
                        const KeyDescription& describe = {});

}  // namespace libratex::reports
