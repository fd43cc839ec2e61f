/*
 * Builds the income-tax review as printed pages for one family. FamilyReviewPages checks the
 * family's state and runs ReviewIncomeTax. For each wanted declaration, WithReviewFlags raises
 * extra page flags in a copy of the liquidation, and PagesOfRun lists the page codes whose flags
 * are set. RenderIncomeRun then draws every sub-page under the heading from IncomeHeading, so the
 * flagged copy must exist before pages are chosen.
 */
#include <cstdio>

#include "base/cp850.h"
#include "review/pages.h"

namespace libratex::review {

// Reads a typed page number and skips blanks anywhere: " 12" and "1 2" both give 12. Any other
// non-digit, as in "1a", gives 0, and so does an empty or all-blank code.
int FormPage(std::string_view code) {
  int n = 0;
  for (char c : code) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Works on a copy and leaves the caller's liquidation untouched. Each rule only raises a page flag
// to 1 when its amounts sum above zero and never clears one, so applying it twice gives the same
// flags.
tax::Liquidation WithReviewFlags(const tax::Liquidation& liq) {
  tax::Liquidation out = liq;
  if (out.A_LIQUI[72] > 0) out.A_PAGINA[18] = 1;
  if (out.A_APARTADO[40] + out.A_APARTADO[36] > 0) out.A_PAGINA[8] = 1;
  if (out.A_APARTADO[25] + out.A_APARTADO[41] > 0) out.A_PAGINA[9] = 1;
  if (out.A_LIQUI[89] + out.A_LIQUI[90] > 0) out.A_PAGINA[20] = 1;
  return out;
}

// An unknown code has no data; a page declared with flag 0 always counts, and any other needs its
// A_PAGINA slot nonzero.
bool PageHasData(std::string_view code, const tax::Liquidation& liq) {
  const page::PageDecl* p = FindIncomePage(code);
  if (p == nullptr) return false;
  return p->flag == 0 || liq.A_PAGINA[p->flag] != 0;
}

std::vector<std::string> PagesOfRun(std::string_view typed, const tax::Liquidation& liq) {
  std::vector<std::string> codes;
  // "00" walks the menu two characters per entry and leaves out the "L " and "00" entries and any
  // page without data. "L " expands to its three sub-pages. Any other code is kept only if it
  // names a page, so an unknown one yields an empty list.
  if (typed == "00") {
    for (std::size_t i = 0; i + 1 < kPrinterPageMenu.size(); i += 2) {
      const std::string code(kPrinterPageMenu.substr(i, 2));
      if (code == "L " || code == "00") continue;
      if (PageHasData(code, liq)) codes.push_back(code);
    }
  } else if (typed == "L ") {
    codes = {"L1", "L2", "L3"};
  } else if (FindIncomePage(typed) != nullptr) {
    codes.emplace_back(typed);
  }
  return codes;
}

std::string IncomeHeading(const tax::FamilySnapshot& family, const tax::DeclarationResult& d) {
  char num[8];
  // Only the last three digits of the family number are shown: 7 gives "007", and so does 1007.
  std::snprintf(num, sizeof num, "%03d", family.RENTANUM % 1000);
  const tax::ListaRecord* fam = family.FamilyRecord();
  const auto name = [](const tax::ListaRecord* r) {
    std::string s = r != nullptr ? r->Text("DECLANOM") : std::string();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  if (d.joint) return "RENTA : " + std::string(num) + "/ 0.- CONJUNTA : " + name(fam);
  const int n = d.DECLANUM;
  // Declarant 1 is shown as the declarant, 2 as the spouse, and from 3 on as children counted from
  // one, so declarant 4 gives "HIJO 2".
  std::string relation = n == 1 ? "DECLAR." : n == 2 ? "CONYUG." : "HIJO " + std::to_string(n - 2);
  return "RENTA : " + std::string(num) + "/ " + std::to_string(n) + ".- " + relation + " " +
         name(family.Declarant(n));
}

std::vector<page::PrintedPage> RenderIncomeRun(const tax::FamilySnapshot& family,
                                               const tax::DeclarationResult& d,
                                               const std::vector<std::string>& codes,
                                               const entry::ActivityReference* activities) {
  // The flagged copy must outlive view, which keeps its address. A joint declaration reads the
  // family record; an individual one reads that declarant's.
  const tax::Liquidation liq = WithReviewFlags(d.liq);
  const tax::ListaRecord* record = d.joint ? family.FamilyRecord() : family.Declarant(d.DECLANUM);
  page::ReturnView view{&family, record, &liq, d.joint};
  if (activities != nullptr)
    view.module_names = [activities](std::string_view heading) {
      const entry::ModuleHeading* h = entry::FindHeading(*activities, heading);
      return h != nullptr ? h->labels : std::vector<std::string>();
    };
  const std::string heading = IncomeHeading(family, d);
  std::vector<page::PrintedPage> pages;
  for (const std::string& code : codes) {
    const page::PageDecl* p = FindIncomePage(code);
    if (p == nullptr) continue;
    // Sub-pages after the first repeat the heading with their number.
    const int subpages = page::SubpageCount(*p, view);
    for (int s = 1; s <= subpages; ++s)
      pages.push_back({heading + "  PAGINA " + code + (s > 1 ? "/" + std::to_string(s) : ""),
                       page::RenderSubpage(*p, view, s)});
  }
  return pages;
}

}  // namespace libratex::review

namespace libratex::review {

std::vector<page::PrintedPage> FamilyReviewPages(tax::FamilySnapshot family, int declarant,
                                                 std::string* error,
                                                 const entry::ActivityReference* activities) {
  const tax::ListaRecord* fam = family.FamilyRecord();
  const char state = fam != nullptr ? fam->Char("ELEDECLAR") : ' ';
  const std::string number = std::to_string(family.RENTANUM);
  if (fam == nullptr) {
    *error = "no existe la familia " + number;
    return {};
  }
  if (state == '0') {
    *error = "la renta de la familia " + number + " está sin activar";
    return {};
  }
  if (state != 'I' && state != 'S' && state != 'C') {
    *error = "la renta de la familia " + number + " está inacabada: acábela primero";
    return {};
  }
  const tax::FinishResult result = tax::ReviewIncomeTax(family);
  std::vector<page::PrintedPage> pages;
  for (const tax::DeclarationResult& d : result.declarations) {
    // A negative declarant takes the joint declaration when the family state is 'C' and the
    // individual ones otherwise. 0 asks for the joint one, and a positive number for that
    // individual declarant only.
    const bool wanted = declarant < 0
                            ? d.joint == (state == 'C')
                            : (declarant == 0 ? d.joint : !d.joint && d.DECLANUM == declarant);
    if (!wanted) continue;
    const tax::Liquidation liq = WithReviewFlags(d.liq);
    // The "00" list leaves out the L pages, so all three are appended to every declaration's run.
    std::vector<std::string> codes = PagesOfRun("00", liq);
    for (const char* s : {"L1", "L2", "L3"}) codes.emplace_back(s);
    for (page::PrintedPage& pg : RenderIncomeRun(family, d, codes, activities))
      pages.push_back(std::move(pg));
  }
  // The error is written only on a refusal or when no declaration matched, so the pointer must not
  // be null; a run that found pages leaves it untouched.
  if (pages.empty())
    *error = "la familia " + number + " no tiene la declaración " + std::to_string(declarant);
  return pages;
}

}  // namespace libratex::review
