/*
 * Produces the text of a family's element list, declarant by declarant. ElementList walks the
 * family's element records in their stored order and skips keys "FA" and "FB". Each time DECLANUM
 * changes it prints a three-line declarant heading. Each record then gets one line built from its
 * number, the code PrintedSection gives its section, the key description and its text. On paper
 * the function counts the lines it puts; once the count reaches MLONG - 10 it adds a form feed, a
 * date, page and family header, and the current declarant's heading again.
 */
#include "reports/element_list.h"

#include <cstdio>

#include "base/date.h"
#include "base/text.h"
#include "tax/wealth_classes.h"

namespace libratex::reports {
namespace {

// Right-aligns in three columns: 12 gives " 12".
std::string Number3(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%3d", n);
  return buf;
}

// Turns a stored "20180402" into "02-04-2018". A date that parses empty gives ten blanks, the same
// width.
std::string DateText(const std::string& yyyymmdd) {
  const Date d = ParseDbfDate(yyyymmdd);
  if (d.empty()) return std::string(10, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.day, d.month, d.year);
  return buf;
}

}  // namespace

// Digits 3 and up are children numbered from 1. Digit 3 reads field HIJO1PAR, so a label "HIJO"
// prints "HIJO1". Without a family record only the number remains.
std::string DeclarantRelation(const tax::FamilySnapshot& f, int digit) {
  if (digit == 0) return "MATRIM.";
  if (digit == 1) return "DECLAR.";
  if (digit == 2) return "CONYUG.";
  const tax::ListaRecord* fam = f.FamilyRecord();
  const int child = digit - 2;
  std::string label =
      fam != nullptr ? std::string(TrimRight(fam->Text("HIJO" + std::to_string(child) + "PAR")))
                     : std::string();
  return label + std::to_string(child);
}

// Matches the whole two-character code, trailing blank included, so "B" alone does not match "B ".
std::string PrintedSection(std::string_view stored) {
  static const std::pair<const char*, const char*> kPrinted[] = {
      {"B ", "D "}, {"C ", "B "}, {"D1", "E1"}, {"D2", "E2"}, {"D4", "E4"},
      {"D5", "E5"}, {"F1", "G1"}, {"D6", "E6"}, {"E1", "C "}, {"E2", "F1"},
      {"E3", "F2"}, {"E4", "F3"}, {"E5", "F4"}, {"F2", "G2"}, {"F4", "G4"},
      {"F5", "G5"}, {"J1", "I1"}, {"J2", "I2"}, {"J3", "I3"}};
  for (const auto& [from, to] : kPrinted)
    if (stored == from) return to;
  return std::string(stored);
}

std::string ElementList(const tax::FamilySnapshot& family, const PageSetup& setup,
                        const KeyDescription& describe) {
  const std::string nl = setup.paper ? "\r\n" : "\n";
  const tax::ListaRecord* fam = family.FamilyRecord();
  const std::string family_name =
      fam != nullptr ? std::string(TrimRight(fam->Text("DECLANOM"))) : std::string();
  std::string out;
  int lines = 0, page = 1;
  std::string heading;  // the current declarant's heading, repeated on a new sheet
  // Every line is right-trimmed and counted. The form feed is appended to the output directly, so
  // it is never counted.
  auto put = [&](const std::string& line) {
    out += std::string(TrimRight(line)) + nl;
    ++lines;
  };
  // Puts three lines: a 79-dash rule, the title with number, digit, relation and name, and the
  // column heads padded to 78 plus "*". A missing declarant record falls back to the family's
  // name.
  auto declarant_heading = [&](int digit) {
    const tax::ListaRecord* rec = family.Declarant(digit);
    const std::string name =
        rec != nullptr ? std::string(TrimRight(rec->Text("DECLANOM"))) : family_name;
    put(std::string(79, '-'));
    put("ELEMENTOS DE : " + Number3(family.RENTANUM) + "/ " + std::to_string(digit) + ".- " +
        DeclarantRelation(family, digit) + " " + name);
    std::string heads = "*NUM*RENTA*PATRI*DESCRIPCION";
    heads.resize(78, ' ');
    put(heads + "*");
  };
  // -1 makes the first record always open with its declarant's heading.
  int current = -1;
  for (const tax::ElementRecord& e : family.elements) {
    const std::string key = e.CLAVE;
    if (key == "FA" || key == "FB") continue;
    // Checked before the record's own line is put. With MLONG 66 a sheet takes 56 counted lines.
    // After a break the count restarts with the two header lines and the three heading lines, five
    // in all.
    if (setup.paper && lines >= setup.MLONG - 10) {
      out += "\f";
      ++page;
      lines = 0;
      std::string top = "Fecha : " + DateText(setup.MFECHA);
      top.resize(65, ' ');
      put(top + "P\xA0gina : " + std::to_string(page));
      put("Familia : " + Number3(family.RENTANUM) + " " + family_name);
      declarant_heading(current);
    }
    // When a sheet break falls on a declarant change, the old declarant's heading is repeated and
    // the new one follows at once.
    if (e.DECLANUM != current) {
      current = e.DECLANUM;
      declarant_heading(current);
    }
    std::string described =
        Blank(key) ? std::string() : (describe ? describe(key) : tax::F_DEVUPA(key));
    // Blank or one-character descriptions are widened to two characters so the text column stays
    // aligned.
    if (described.size() < 2) described.resize(2, ' ');
    char number[8];
    std::snprintf(number, sizeof number, "%3d", e.ELEMENTO);
    put("  " + std::string(number) + "  " + PrintedSection(e.APARTADO) + "    " + described +
        "   " + std::string(TrimRight(e.TEXTO)));
  }
  return out;
}

}  // namespace libratex::reports
