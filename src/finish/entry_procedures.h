// Entry procedure of the finishing of declarations: it drives the review
// pages, the comparative element report and the fee preparation.
#pragma once

#include <string_view>
#include <vector>

#include "entry/program.h"
#include "page/output.h"
#include "reports/listings.h"
#include "tax/snapshot.h"

namespace libratex::finish {

// Finishing of the current family's declarations.
void ENTRAACA(entry::Program& p);

// The income-tax finishing of the current family: computes and stores every
// return, shows them, asks for the choice of filing, the payment questions
// and the offset between spouses.  Returns the choice stored ("I", "S",
// "C", or " " when the returns were left unfinished).
char ACABARE(entry::Program& p);

// The income-tax print marks of the returns of `choice` ("C": the joint
// one; else each declarant's), shown, then revised on "+".
void ESTADRE(entry::Program& p, char choice);

// The wealth-tax finishing; true when the user finished it.
bool ACABAPA(entry::Program& p);

// The wealth-tax print marks of each declarant.
void ESTADPA(entry::Program& p);

// The bank account of each declarant and of the joint return, as the "BA"
// records of RENTA17 (found through PATRI17.NDX).
void PREPABAN(entry::Program& p);

// The comparative report of the family's returns (their quotas, classes,
// obligations and print marks), dated by `setup`, ending with the list of
// the family's element and asset records; on paper each sheet of the list
// after the first is a printed page of its own.
std::vector<page::PrintedPage> ComparativeReport(const tax::FamilySnapshot& family,
                                                 const reports::PageSetup& setup);

// Asks, then prints the comparative report (printer or print file).
void IMPRCOMP(entry::Program& p);

}  // namespace libratex::finish
