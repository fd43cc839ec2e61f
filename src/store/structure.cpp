/*
 * Compares a table's field list with a declared layout position by position, stopping with
 * BadStructure at the first position that is missing, extra or different, and finds a permanent
 * office table's declared layout from its file name.
 */
#include "store/structure.h"

#include <algorithm>
#include <cctype>

namespace libratex::store {
namespace {

// Renders a field's type and size for messages: type 'N', width 12, decimals 2 gives "N(12,2)";
// with no decimals, "C(10)".
std::string Describe(char type, int width, int decimals) {
  std::string s(1, type);
  s += "(" + std::to_string(width);
  if (decimals > 0) s += "," + std::to_string(decimals);
  return s + ")";
}

}  // namespace

Status MatchLayout(const std::vector<FieldDef>& fields, const TableLayout& layout,
                   std::string_view file) {
  // Walking up to the longer list lets one loop report both a missing field (table shorter) and an
  // extra one (table longer); positions are shown 1-based.
  const size_t n = std::max(fields.size(), layout.fields.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string pos = "posición " + std::to_string(i + 1) + ": ";
    if (i >= fields.size()) {
      const LayoutField& want = layout.fields[i];
      return Status::BadStructure(pos + "falta " + want.name + " " +
                                  Describe(want.type, want.length, want.decimals) + " (tiene " +
                                  std::to_string(fields.size()) + " campos de " +
                                  std::to_string(layout.fields.size()) + ")")
          .WithFile(file)
          .WithField(want.name);
    }
    const FieldDef& have = fields[i];
    const std::string have_text =
        have.name + " " + Describe(static_cast<char>(have.type), have.width, have.decimals);
    if (i >= layout.fields.size()) {
      return Status::BadStructure(pos + "sobra " + have_text + " (se esperaban " +
                                  std::to_string(layout.fields.size()) + " campos)")
          .WithFile(file)
          .WithField(have.name);
    }
    const LayoutField& want = layout.fields[i];
    // Any difference in name, type letter, width or decimals at this position is reported, so a
    // field moved elsewhere fails here even though the table has it.
    if (have.name != want.name || static_cast<char>(have.type) != want.type ||
        have.width != want.length || have.decimals != want.decimals) {
      return Status::BadStructure(pos + "es " + have_text + " y debe ser " + want.name + " " +
                                  Describe(want.type, want.length, want.decimals))
          .WithFile(file)
          .WithField(have.name);
    }
  }
  return Status::OK();
}

const TableLayout* OfficeLayoutOf(std::string_view file_name) {
  std::string upper;
  // Upper-cased byte by byte, so "lista17.dbf" matches the layout named LISTA17 plus ".DBF"; the
  // first matching layout in PermanentLayouts() wins.
  for (char c : file_name)
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  for (const TableLayout* layout : PermanentLayouts())
    if (upper == layout->name + ".DBF") return layout;
  return nullptr;
}

}  // namespace libratex::store
