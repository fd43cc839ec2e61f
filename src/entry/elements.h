// The income sections' element screens.  A section is a declaration (a
// SectionScreen): its catalogue entry, its field groups over the working
// copy of one element, the figures it works out and its summary label.
// One engine (RunSection) runs every section the same way: the section's
// totals, the element prompt and list, loading, editing, deleting and
// storing elements in RENTA17 under the record lock, and the status marks
// of the family record.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "console/declare.h"
#include "console/screen.h"
#include "entry/program.h"
#include "store/status.h"
#include "tax/sections.h"
#include "tax/vectors.h"

namespace libratex::entry {

struct ActivityReference;  // entry/activity_yield.h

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
  // The wealth item the element carries, as the wealth key step left it:
  // kept as a free item when the income side gives the record up.
  std::string MTEXTOPATR;
  // A free wealth item taken over by the element: joined to it only when
  // the element is stored (0 none).
  long MREGISPATR = 0;
  // The activity screens' reference data (RENTABLA) and what they took of
  // it for this element: A_BASE the module threshold and unit amounts,
  // A_COEF the product groups' indices.
  std::shared_ptr<const ActivityReference> reference;
  std::vector<double> A_BASE;
  std::vector<double> A_COEF;
  // The declarant's return as his stored data give it, for the screens
  // whose amounts meet limits the return sets (the general deductions):
  // nullptr when not worked out, or when it could not be.
  std::shared_ptr<const tax::Liquidation> computed;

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

// What the return takes of one amount of the element, shown in a place of
// its own while the amount as typed stays in its field and its column: a
// line whose amount the computation caps.  The engine draws every one of a
// page after the page's figures (after each accepted field and in the
// display pass), and those of the first page over the summary's totals.
struct AppliedAmount {
  int column;  // the amount as typed
  int row;     // where what is applied of it is shown
  int col;
  double (*of)(const Element& e, int column);
};

// A page of an element after its first (an element too big for one
// screen).  It is reached only through the page before it, once the element
// exists on file: its texts are drawn, the element is read again from its
// record, its description written at the caption, and the page opens in
// the display pass with its own confirmation; "Revisar" edits its groups
// and the confirmation stores the whole element again.
struct SectionPage {
  std::string_view texts;  // RENTEXTO code drawn before the page's fields
  std::vector<ElementGroup> groups;
  std::function<void(console::Ui&, const Element&)> figures;
  std::vector<AppliedAmount> applied;  // the page's capped amounts
  int caption_row = 5;                 // where text part 1 is written
  int caption_col = 18;
};

struct SectionScreen;
// The layout of a section whose fields depend on the declarant's region.
using RegionLayout = const SectionScreen& (*)(int region);

// A section screen as data.  The engine adds the element number, the
// deletion by a blank first text, the confirmation and the store.
struct SectionScreen {
  const tax::SectionDecl* section = nullptr;  // code, n, columns, text parts
  std::string_view texts;                     // RENTEXTO code of the labels
  std::vector<ElementGroup> groups;           // in screen order
  // Figures worked out from the element (or from the totals) and shown in
  // their places; also runs after every accepted field.
  std::function<void(console::Ui&, const Element&)> figures;
  // The first page's capped amounts, with what is applied of them.
  std::vector<AppliedAmount> applied;
  // The figures the summary shows from the totals, when they are not the
  // element's own (empty: `figures`).
  std::function<void(console::Ui&, const Element&)> summary_figures;
  // The section's totals as the summary shows them (caps that hold for the
  // sum too); empty: the plain sums.
  std::function<void(Element&)> summary_totals;
  std::vector<int> not_summed;       // columns whose totals the summary leaves out
  TextJoinRule join_rule = nullptr;  // the section's own step before the join
  // Texts drawn over the section's own before the first page's fields ("":
  // the section's texts serve both), for a section whose summary and
  // element pages differ.
  std::string_view first_texts;
  std::vector<SectionPage> later_pages;  // the element's pages after the first
  // The summary when the totals do not stand in the places of the fields:
  // draws the totals' figures itself (the label is the engine's).
  std::function<void(console::Ui&, const Element& totals)> summary;
  // What opening an element settles before it is shown (values the screen
  // cannot show as stored, figures another program left out of range).
  std::function<void(Element&)> opened;
  // The section's layout for the declarant's region (nullptr: one layout).
  RegionLayout by_region = nullptr;
  std::function<void(Element&)> fresh;  // a new element's starting values
  // The element prompt also answers Ins (an activity imported from the
  // activity books) when the office has the import on (MMEMIMPOR "+").
  bool imports = false;
  // The element can be a wealth item too: the wealth key step (F_PATRI)
  // runs in the element's screen before its fields.
  bool asset_link = false;
  // The section's own step when an element opens (new, loaded or
  // imported), and again when each later page has read it anew, with the
  // office's tables at hand: its reference data, the columns it fixes and
  // its first recompute.
  std::function<void(Program&, Element&)> open;
  int number_row = 5;  // where the element number and the label go
  int number_col = 12;
  std::string_view label_all = "RESUMEN DE TODOS";
  std::string_view label_none = "NINGUNO";
};

// An amount's options when it cannot be negative: refused in the field.
ElementOptions NonNegative(ElementOptions options = {.calculator = true});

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
  // A text part typed in its own picture ("!", "9", "!!!!!"...).
  ElementField PicturedPart(int row, int col, int part, std::string picture,
                            ElementOptions options = {}) const;
  // A text part holding a Spanish tax number, checked and completed to the
  // part's own width (F_NIF).
  ElementField NifPart(int row, int col, int part, std::string help) const;
  // Column k holding a date as days from 1 January 2017.
  ElementField DateColumn(int row, int col, int k, ElementOptions options = {}) const;
  // A date kept as "dd-mm-yy" text at characters [at, at + 8) of text part
  // `part` (blank: no date).
  ElementField DateInPart(int row, int col, int part, int at, ElementOptions options = {}) const;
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
// A date an element keeps in its text as "dd-mm-yy" at character `at`
// (0-based) of `text`; the empty date for blanks or anything else.  Two-digit
// years below kShortDateCentury are of this century, the rest of the last.
inline constexpr int kShortDateCentury = 50;
Date ShortDate(std::string_view text, int at = 0);
// "dd-mm-yy", or eight blanks for the empty date.
std::string ShortDateText(const Date& d);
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
// number of an element found (MREGISELE set); F_ELEMIMPO also 9999 (Ins, a
// new element imported from the section's activity table).
int F_ELEMENTO(Program& p, SectionState& s);
// The element prompt with the import answer (Ins).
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

// Edits one element (MREGISELE 0: a new one, `imported` from the activity
// table by F_IMPORTAR) and stores it when confirmed.
void EditElement(Program& p, SectionState& s, bool imported = false);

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

// The region whose layout a section uses for declarant `declarant`: the
// spouse's for "2", declarant 1's otherwise.
int DeclarantRegion(const Program& p, std::string_view declarant);
// The screen a section runs for the declarant: its region's layout when it
// has one.
const SectionScreen* ScreenForDeclarant(const SectionScreen& screen, int region);

// Every page of a section as the harness and the tests walk it: the first
// page (texts, groups) and the later ones.
std::vector<SectionPage> PagesOf(const SectionScreen& screen);

// Declarations, one per file.
const SectionScreen& DATOSA();
const SectionScreen& DATOSJ1();
// Payments to another person: "J2" (two amounts) or "J3" (one).
const SectionScreen& DATOSJ2(std::string_view code);
// Economic activities: "D1", "D2", "D4" or "D5".
const SectionScreen& DATOSD(std::string_view code);
// Entities under the income-attribution regime ("D6") and imputed income
// ("E2" to "E5").
const SectionScreen& DATOSD6();
const SectionScreen& DATOSE(std::string_view code);
// D6: what leaving column `left` works out: the nets of columns 5, 11 and
// 15 (F_ATRIB), the reduced gain of column 25 and column 29 (F_ATRIB2).
void F_ATRIB(Element& e, int left);
void F_ATRIB2(Element& e, int left);
// E2 (kind 1: column 11 always 4, column 9 = 7 + 8), E3 (2: column 3 =
// 1 - 2) and E5 (3: the same, at least 15 % of column 2).
void F_E3(Element& e, int kind);

// Family deductions ("J4"), with the window of the deduction keys.
const SectionScreen& DATOSJ4();
// The label of a J4 deduction key ("1"-"6"), 19 characters; blanks for any
// other key.
std::string F_VARIFAMI(std::string_view key);
// Investment deductions ("M4", three pages) and the second deduction ("M5",
// two pages).
const SectionScreen& DATOSM4();
const SectionScreen& DATOSM5();
// M4: the deductions at the rate of the flag (columns 68 and 69).
void F_DEDUM1_1(Element& e);
// Other deductions ("OD"), the complementary return ("DC") and the regional
// deductions ("DA", in the layout of `region`; the other codes ignore it).
const SectionScreen& DATOSOD(std::string_view code, int region = 0);
// OD: after base `base` (or its rate) is left, every base's deduction
// within its line's own limits into column base + 13 (the dwelling lines
// share one, so one base moves the others').
void F_OD(Element& e, int base);
// OD: the rates of bases 12 and 13 as the screen takes them.
void OpenOtherDeductions(Element& e);
// DA: how many columns the region's sum line adds (0: none shown).
int DASummedColumns(int region);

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
