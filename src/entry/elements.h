// The income sections' element screens.  A section is a declaration (a
// SectionScreen): its catalogue entry, its field groups over the working
// copy of one element, the figures it works out and its summary label.
// One engine (RunSection) runs every section the same way: the section's
// totals, the element prompt and list, loading, editing, deleting and
// storing elements in RENTA17 under the record lock, and the status marks
// of the family record.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/declare.h"
#include "console/screen.h"
#include "entry/program.h"
#include "store/status.h"
#include "tax/sections.h"

namespace libratex::entry {

// The working copy of the element being edited.
struct Element {
  int MELEMENTO = 0;
  std::string MCLAVE = "  ";
  std::string MTEXTO = std::string(tax::kSectionTextLength, ' ');
  double MVALOR = 0;
  double MVALORANT = 0;
  std::vector<double> A_ELEMENTO;       // columns 1..n (index k - 1)
  std::vector<double> A_ELEANTE;        // the columns as loaded
  std::vector<std::string> A_TEXTOELE;  // text parts 1..m (index part - 1)
  char MELIMINA = '-';                  // "+" the blank first text asks to delete

  double Col(int k) const { return A_ELEMENTO.at(static_cast<std::size_t>(k - 1)); }
  double& Col(int k) { return A_ELEMENTO.at(static_cast<std::size_t>(k - 1)); }
  const std::string& Part(int part) const {
    return A_TEXTOELE.at(static_cast<std::size_t>(part - 1));
  }
  std::string& Part(int part) { return A_TEXTOELE.at(static_cast<std::size_t>(part - 1)); }
};

using ElementField = console::FieldOf<Element>;
using ElementGroup = console::GroupOf<Element>;
using ElementOptions = console::FieldOptions<Element>;

// A section's own step on its text parts before they are joined into
// MTEXTO at their catalogue positions (which already give each section its
// order of parts).
using TextJoinRule = void (*)(std::vector<std::string>& parts);

// Section "B ": the property mark (part 3, first in the text) is blanked
// when the cadastral reference (part 1) is empty, so that the text starts
// with a blank and the element is deleted like any other.
void PropertyMarkNeedsReference(std::vector<std::string>& parts);

// A section screen as data.  The engine adds the element number, the
// deletion by a blank first text, the confirmation and the store.
struct SectionScreen {
  const tax::SectionDecl* section = nullptr;  // code, n, columns, text parts
  std::string_view texts;                     // RENTEXTO code of the labels
  std::vector<ElementGroup> groups;           // in screen order
  // Figures worked out from the element (or from the totals) and shown in
  // their places; also runs after every accepted field.
  std::function<void(console::Ui&, const Element&)> figures;
  // The figures the summary shows from the totals, when they are not the
  // element's own (empty: `figures`).
  std::function<void(console::Ui&, const Element&)> summary_figures;
  // The section's totals as the summary shows them (caps that hold for the
  // sum too); empty: the plain sums.
  std::function<void(Element&)> summary_totals;
  std::vector<int> not_summed;          // columns whose totals the summary leaves out
  std::function<void(Element&)> fresh;  // a new element's starting values
  // A stored element made whole as the screen opens it (figures another
  // program left out of range).
  std::function<void(Element&)> opened;
  TextJoinRule join_rule = nullptr;  // the section's own step before the join
  // The element prompt also answers Ins (an activity imported from the
  // activity books) when the office has the import on (MMEMIMPOR "+").
  bool imports = false;
  // The element can be a wealth item too: the wealth key step (F_PATRI)
  // runs in the element's screen before its fields.
  bool asset_link = false;
  int number_row = 5;  // where the element number and the label go
  int number_col = 12;
  std::string_view label_all = "RESUMEN DE TODOS";
  std::string_view label_none = "NINGUNO";
};

// Field factories bound to the catalogue of `section`.
class SectionFields {
 public:
  explicit SectionFields(std::string_view section_code);
  const tax::SectionDecl* section() const { return section_; }
  // Column k in its catalogue picture (an amount opens the calculator).
  ElementField Column(int row, int col, int k, ElementOptions options = {}) const;
  // Text part `part` as capitals of its catalogue length.
  ElementField Part(int row, int col, int part, ElementOptions options = {}) const;
  // A one-character text part typed as a code.
  ElementField CodePart(int row, int col, int part, ElementOptions options = {}) const;
  // The first text part: "En blanco anula"; blanking it asks to delete the
  // element (the other parts become blanks and every column 0).
  // `width`: the characters typed, when fewer than the part keeps.
  ElementField FirstPart(int row, int col, int part = 1, std::string help = "En blanco anula",
                         int width = 0) const;

 private:
  const tax::SectionDecl* section_;
};

// The pure pieces of the element protocol, testable without a screen.

// Cuts the text into the section's parts (catalogue positions).
std::vector<std::string> CutText(const tax::SectionDecl& section, std::string_view text);
// Joins the parts back at their positions: the section's rule first, then
// part 1 (the text that deletes when blank, wherever it stands) without its
// leading blanks (its length kept), the whole padded or cut to 70.
std::string JoinText(const tax::SectionDecl& section, std::vector<std::string> parts,
                     TextJoinRule rule = nullptr);
// The deletion asked by a blank first text: blanks and zeros.
void ClearForDeletion(Element& e);

// Highest element number a section can hold: ELEMENTO is N(3) and the
// prompt's "+" is 999.
inline constexpr int kMaxElements = 998;

// The open section of one declarant (the working state of the menu).
struct SectionState {
  const SectionScreen* screen = nullptr;
  std::string MAPARTADO;
  int MDECLAR = 0;
  std::string MAMBITO;
  long MREGIS = 0;  // first record of the section, 0 when none
  long MREGISELE = 0;
  int MNUEVOELE = 0;
  bool MGUARDA = false;
  std::vector<double> A_SUM;
  console::ScreenImage MPANTAENTR;
};

// Opens the section for the declarant (the screen and MPANTAENTR already
// drawn): seeks its first record, shows the summary, then runs the element
// prompt until "-".  Leaves ELEDECLAR " " on the family record when an
// element was stored.
void RunSection(Program& p, SectionState& s);

// Summary of the section: totals from disk into A_SUM, MNUEVOELE, and the
// label and totals shown.
void F_SUMAS(Program& p, SectionState& s);

// The element prompt; returns -1 ("-"), 999 ("+", a new element) or the
// number of an element found (MREGISELE set).
int F_ELEMENTO(Program& p, SectionState& s);
// The element prompt with the import answer (Ins).  Until activities can be
// imported, Ins says so on row 23 and the prompt stays.
int F_ELEMIMPO(Program& p, SectionState& s);

// The list of the section's elements, five per page.
bool LOCAELEM(Program& p, SectionState& s);

// A new element of the section: every column 0, every text part blank.
Element EmptyElement(const tax::SectionDecl& section);
// Loads element MREGISELE into the working copy.
store::Status LoadElement(Program& p, const SectionState& s, Element& e);
// The store step of the element screen: a new element (MREGISELE 0) is
// appended under the next number, a text starting with a blank deletes it,
// and the family record is marked.  Failures are shown; kRevise then.
console::StoreResult StoreElement(Program& p, SectionState& s, Element& e);

// Edits one element (MREGISELE 0: a new one) and stores it when confirmed.
void EditElement(Program& p, SectionState& s);

// Draws RENTEXTO screen `code` (its `which`-th screen of 18 records): the
// title centred on row 3, the 17 lines on rows 5-21 from column 1.
bool F_PANTA(Program& p, std::string_view code, int which = 0);

// The regional texts of section "DA" for declarant `declarant` (the
// spouse's region for "2", declarant 1's otherwise): the region's run of
// the "ca" texts from row 6, the rows below it blanked; a region without
// texts blanks rows 7-17.
bool F_PANTACOM(Program& p, std::string_view declarant);

// The section screens built so far, by section code; nullptr for the
// others.
const SectionScreen* FindSectionScreen(std::string_view code);

// The declarant digits the menu offers for `section` out of the family's.
std::string SectionDeclarants(std::string_view section, std::string_view family_digits);

// "." in the income-data menu: "->" beside every section line whose data
// the base stage met (rows 8-20, columns 1 and 38).  The prompt stays.
bool F_MOSTRARE(Program& p);

// Declarations, one per file.
const SectionScreen& DATOSA();
const SectionScreen& DATOSJ1();
// Payments to another person: "J2" (two amounts) or "J3" (one).
const SectionScreen& DATOSJ2(std::string_view code);

// Reductions of the tax base: the sum of the excesses of earlier years of
// welfare kind `kind` (1-6) of a J1 element, and the window that edits them
// (false when Esc closed it).
double F_EXCE(const Element& e, int kind);
bool F_EXCEANT(console::Ui& ui, Element& e, int kind);

// Work income: what leaving column `left` (0 for a text part) works out.
void F_TRAB(Element& e, int left);
// Income, expenses and net of a work element (or of the section's totals).
struct WorkFigures {
  double income = 0;
  double expenses = 0;
  double net = 0;
};
WorkFigures WorkIncomeFigures(const Element& e);

}  // namespace libratex::entry
