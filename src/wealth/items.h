// The wealth items of one declarant and class as the list edits them: load
// (F_BUSCAPAT), the lines, and the store (F_TRASPASA).  Items share RENTA17
// with the income elements: a record may be both, and each side gives up
// only its own part of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/status.h"
#include "store/table.h"
#include "tax/wealth_classes.h"

namespace libratex::wealth {

// One line of the list.
struct ItemLine {
  long recno = 0;                  // A_REGI: 0 for a line not yet stored
  std::vector<std::string> parts;  // A_VAR1..: the layout's parts
  std::vector<double> amounts;     // amount parts as numbers (others 0)
  double value = 0;                // A_VALO
  double previous = 0;             // A_VALOR_AN
  std::string clave = "  ";        // A_CLAV (stored key)
  int element = 0;                 // A_ELEM: the income element linked
  std::string section = "  ";      // A_APAR: its section, blank when none
  std::string text;                // the text as loaded (positions not edited)

  bool BlankKey() const;
};

// A blank line of the layout.
ItemLine BlankLine(const tax::ItemLayout& layout);

// The text of the line: its parts written over the loaded text.
std::string LineText(const tax::ItemLayout& layout, const ItemLine& line);

// The sum of the values, each rounded to cents.
double LinesTotal(const std::vector<ItemLine>& lines);

// F_BUSCAPAT: the items of `family`, `declarant` and stored key in the
// order of PATRI17.NDX, records with a blank text left out.  The table's
// active order is given back.
store::Status LoadItems(store::Table& renta, int family, int declarant, const tax::WealthClass& cls,
                        std::vector<ItemLine>* lines);

// F_TRASPASA: a new line with text becomes a record (no section); a stored
// line blanked is deleted when it is no income element, and loses only its
// key when it is one; any other stored line gets its text and value.  Each
// record is changed under its lock (waiting for another station).
store::Status StoreItems(store::Table& renta, int family, int declarant,
                         const tax::WealthClass& cls, const std::vector<ItemLine>& lines);

}  // namespace libratex::wealth
