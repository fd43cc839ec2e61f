// What the menus call: the entry procedures of every module under their
// names, and family selection with the family record's status.  One table,
// so that the menus stay declarations and tests can put recorders in.
#pragma once

#include <functional>
#include <string>

#include "entry/entry_procedures.h"
#include "entry/program.h"
#include "finish/entry_procedures.h"
#include "office/entry_procedures.h"
#include "official/entry_procedures.h"
#include "reports/entry_procedures.h"
#include "review/entry_procedures.h"
#include "shell/family.h"
#include "wealth/entry_procedures.h"

namespace libratex::shell {

using Procedure = std::function<void(entry::Program&)>;

struct Dispatch {
  Procedure ENTRACAR = entry::ENTRACAR;
  Procedure ENTRAREN = entry::ENTRAREN;
  Procedure ENTRAPAT = wealth::ENTRAPAT;
  Procedure ENTRAACA = finish::ENTRAACA;
  Procedure ENTRAVIS = review::ENTRAVIS;
  Procedure ENTVISPA = review::ENTVISPA;
  Procedure ENTESTAD = reports::ENTESTAD;
  Procedure IMPRDIRE = official::IMPRDIRE;
  Procedure ENTRAIMP = official::ENTRAIMP;
  Procedure ENTIMPPA = official::ENTIMPPA;
  Procedure ENTRALIS = reports::ENTRALIS;
  Procedure ENTRAMAN = reports::ENTRAMAN;
  Procedure ENTRADES = office::ENTRADES;
  // Family prompt: "-", "+" (MNUMERO 999) or the option (family reserved).
  std::function<std::string(entry::Program&)> F_RENTA = shell::F_RENTA;
  std::function<FamilyStatus(entry::Program&)> family_status = ReadFamilyStatus;
  std::function<void(entry::Program&)> release_family = ReleaseFamily;
};

}  // namespace libratex::shell
