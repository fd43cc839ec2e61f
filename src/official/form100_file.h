// The income-tax file of one declaration (form 100, 2017): the framing of
// the tax agency's import layout around the pages of form100_pages.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page/source.h"
#include "tax/finishing.h"
#include "tax/snapshot.h"

namespace libratex::entry {
struct ActivityReference;  // entry/activity_yield.h
}  // namespace libratex::entry

namespace libratex::official {

// What the auxiliary block says about the program that wrote the file.
struct FileOrigin {
  char language = 'E';                      // MMEMLENGU: E, C, G or V
  std::string version = "1.00";             // the program's version
  std::string developer_nif = "B00000000";  // the developer's tax number
};

// One declaration to write: a return of ReviewIncomeTax on `family`, with
// the office's activity reference data (RENTABLA) for the module and
// product-group lines (nullptr: those lines without names or indices).
struct IncomeDeclaration {
  const tax::FamilySnapshot* family = nullptr;
  const tax::DeclarationResult* result = nullptr;
  const entry::ActivityReference* activities = nullptr;
};

// "100" + family (3 digits) + "_" + declarant digit (0 for the joint
// return) + ".REN".
std::string Form100FileName(int family, int declarant);

// The whole file: one line in code page 1252 ended by CR LF.
std::string Form100Text(const IncomeDeclaration& d, const FileOrigin& origin);

// The file pages written for a return, in file order, each with its number
// of sub-pages (page 28 and the regional page by the return's region).
struct PagePlan {
  int page;
  int subpages;
};
std::vector<PagePlan> Form100Plan(const IncomeDeclaration& d);

// The identification as page 01 writes it, for the wealth-tax file's first
// page: the address fields by their names on page 01 ("via.tipo",
// "ext.cp"...) from the family record, and the tax numbers (zero-filled to
// nine; their kind "0" none, "1" Spanish, "2" other).
page::Value IdentificationAddress(const tax::FamilySnapshot& family, std::string_view name);
std::string OfficialNif(const std::string& nif);
std::string OfficialNifKind(std::string_view nif);

}  // namespace libratex::official
