/*
 * Drives the entry of one section's elements, which are RENTA17 records of one family, declarant
 * and section. RunSection finds the section's first record, F_SUMAS adds its columns into the
 * running totals, and a prompt loop (ElementPrompt behind F_ELEMENTO and F_ELEMIMPO) picks an
 * element by number, lists the elements, or asks for a new one. EditElement loads or builds the
 * chosen element and runs its pages through RunPage, whose store step is StoreElement.
 * StoreElement writes under record and append locks, may take over a free wealth item, and clears
 * the family's marks in LISTA17. CutText and JoinText move an element's single text to and from
 * its declared parts, and SectionFields builds the screen fields bound to those parts and columns.
 */
#include "entry/elements.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/tax_year.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/activity_import.h"
#include "entry/asset_link.h"
#include "entry/capital_income.h"
#include "entry/checks.h"
#include "entry/family_select.h"
#include "store/fields.h"
#include "store/navigation.h"
#include "store/settings.h"

namespace libratex::entry {
namespace {

using console::Binding;
using console::Cp850;
using console::Pass;
using console::ScreenOutcome;
using console::StoreResult;
using console::Ui;
namespace renta = store::renta;
namespace lista = store::lista;

// Number of TEXTO lines F_PANTA shows per page: page `which` starts after which * 18 lines of its
// code, so page 2 starts at the code's 37th line.
constexpr int kScreenRecords = 18;
// Rows per page in LOCAELEM's list (rows 15 to 19); after these it asks whether to go on.
constexpr int kListRows = 5;

// Turns a one-based part or column number into a vector index, so callers pass 1 or more.
std::size_t Index(int one_based) { return static_cast<std::size_t>(one_based - 1); }

std::string Pictured(std::string_view picture, double value) {
  return console::Picture(picture, console::ValueKind::kNumber).FormatNumber(value);
}

// Number of value columns of the section; bounds every 1..Columns loop over VALOR(k) and A_SUM.
int Columns(const SectionState& s) { return s.screen->section->columns; }

// True while RENTA17's current record belongs to this family, declarant and section; the walks
// from MREGIS stop at the first record outside, so they see only the section's run in the table's
// current order.
bool InScope(Program& p, const SectionState& s) {
  return store::InSection(OfficeOf(p).RENTA17(), p.session.family.MNUMERO, s.MDECLAR, s.MAPARTADO);
}

// Waits for what `attempt` takes as long as it takes, saying so on row 23
// while another station holds it.  A key pressed meanwhile only cuts a
// half-second pause short.
bool WaitForStation(Program& p, bool (*attempt)(store::Table&, double, const store::KeyPoll&),
                    store::Table& t) {
  // A quick first try, so the waiting message appears only when the record is really held
  // elsewhere.
  if (attempt(t, 0.01, {})) return true;
  Ui& ui = p.ui;
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("Registro en uso en otro puesto. Esperando..."));
  // The second try gets a poll that waits up to the given milliseconds and reports whether a key
  // came.
  const bool taken = attempt(t, 0, [&ui](int millis) { return ui.WaitKeyFor(millis).has_value(); });
  // Row 23 is cleared whatever the outcome, so the message never outlives the wait.
  ui.Clear(23, 1, 23, 78);
  return taken;
}

bool WaitForLock(Program& p, store::Table& t) { return WaitForStation(p, store::RECLOCK, t); }

// MREGIS again from the index: the section's first element, 0 when none.
store::Status SeekFirst(Program& p, SectionState& s) {
  store::Table& renta = OfficeOf(p).RENTA17();
  bool found = false;
  store::Status st =
      store::SeekSection(renta, p.session.family.MNUMERO, s.MDECLAR, s.MAPARTADO, &found);
  // A failed or empty seek leaves MREGIS at 0, which F_SUMAS, LOCAELEM and ElementPrompt take as a
  // section with no elements.
  s.MREGIS = st.ok() && found ? renta.RecNo() : 0;
  return st;
}

// The column a declared field edits (its binding is A_ELEMENTO[k - 1]), 0
// for a text part.
int ColumnOf(Element& e, const ElementField& f) {
  // The field is bound to the element only to read its binding name, such as "A_ELEMENTO[2]".
  const std::string name = f.var.bind(e).name();
  constexpr std::string_view kList = "A_ELEMENTO[";
  if (!name.starts_with(kList)) return 0;
  // The bracketed index is zero-based and stoi stops at the ']', so "A_ELEMENTO[2]" gives column
  // 3.
  return std::stoi(name.substr(kList.size())) + 1;
}

// What the return takes of each capped amount, in its place.
void ShowApplied(Ui& ui, const std::vector<AppliedAmount>& applied, const Element& e) {
  // Each entry works out its capped amount from column a.column of e and shows it with the amount
  // picture at its own row and column.
  for (const AppliedAmount& a : applied)
    ui.Say(a.row, a.col,
           console::Picture(tax::picture::kAmount, console::ValueKind::kNumber)
               .FormatNumber(a.of(e, a.column)));
}

// The totals in the places of the section's column fields, the label and
// the figures worked out from them.
void ShowSummary(Program& p, SectionState& s) {
  Ui& ui = p.ui;
  const SectionScreen& screen = *s.screen;
  // The saved entry screen comes back first, so the summary is drawn over the section's background
  // and not over the last element page.
  ui.RestoreScreen(s.MPANTAENTR);
  Element totals = EmptyElement(*screen.section);
  // The sums go into an element, so the same field bindings and figure callbacks serve both a
  // single element and the totals.
  totals.A_ELEMENTO = s.A_SUM;
  if (screen.summary_totals) screen.summary_totals(totals);
  const std::string label(s.MREGIS != 0 ? screen.label_all : screen.label_none);
  // A custom summary replaces the column display, the figures and the applied amounts.
  if (screen.summary) {
    ui.Say(screen.number_row, screen.number_col, label);
    screen.summary(ui, totals);
    return;
  }
  for (const ElementGroup& g : screen.groups) {
    for (const ElementField& f : g.fields) {
      const int k = ColumnOf(totals, f);
      // Text parts (k is 0) and the columns listed in not_summed show nothing in the summary.
      if (k == 0 || std::find(screen.not_summed.begin(), screen.not_summed.end(), k) !=
                        screen.not_summed.end())
        continue;
      console::ShowField(ui, console::Field{f.row, f.col, f.var.bind(totals), f.picture, {}, {}});
    }
  }
  ui.Say(screen.number_row, screen.number_col, label);
  // summary_figures wins; the per-element figures are the fallback.
  if (screen.summary_figures)
    screen.summary_figures(ui, totals);
  else if (screen.figures)
    screen.figures(ui, totals);
  // The limits hold for the section's sums as the return adds them.
  ShowApplied(ui, screen.applied, totals);
}

// The family record's marks after an element was stored: the wealth return
// must be finished again, unless it was never activated and the element
// does not touch it.
store::Status MarkFamily(Program& p, bool wealth_key) {
  store::Table& lista = OfficeOf(p).LISTA17();
  LIBRATEX_RETURN_IF_ERROR(lista.GoTo(static_cast<uint32_t>(p.session.family.MREGISLIS)));
  const std::string pat = lista.GetString(lista::PATIMPRES);
  if (pat.starts_with("0") && !wealth_key) return store::Status::OK();
  // The lock is taken only when the mark must be written, and is released whether or not the write
  // succeeded.
  if (!WaitForLock(p, lista)) return store::Status::Locked("registro de la familia");
  store::Status st = lista.SetString(lista::PATIMPRES, "  ");
  if (st.ok()) st = lista.Flush();
  lista.UnlockRecord();
  return st;
}

}  // namespace

// Reads an eight-character dd-mm-yy date at offset `at`; the separators are not checked.
// "25-12-17" gives day 25, month 12 and yy 17, then year 2017 when 17 is below kShortDateCentury
// and 1917 otherwise. Short text, a non-digit or an impossible date give an empty Date.
Date ShortDate(std::string_view text, int at) {
  const std::size_t from = static_cast<std::size_t>(at);
  if (text.size() < from + 8) return {};
  const std::string_view t = text.substr(from, 8);
  auto two = [&t](std::size_t i) {
    const char a = t[i], b = t[i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
  };
  const int day = two(0), month = two(3), yy = two(6);
  if (day < 0 || month < 0 || yy < 0) return {};
  // Two-digit years below kShortDateCentury fall in the 2000s, the rest in the 1900s.
  const int year = yy < kShortDateCentury ? 2000 + yy : 1900 + yy;
  if (!ValidDate(year, month, day)) return {};
  return Date{year, month, day};
}

std::string ShortDateText(const Date& d) {
  // An empty date gives eight blanks, so a text part keeps its width.
  if (d.empty()) return std::string(8, ' ');
  char buf[16];
  // Each field is taken modulo 100 to fit two digits: 5 March 2017 gives "05-03-17", which
  // ShortDate reads back.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", d.day % 100, d.month % 100, d.year % 100);
  return buf;
}

// A fresh element: every column 0, the loaded-values copy equal to it, and each text part the
// blanks that CutText cuts from an empty text.
Element EmptyElement(const tax::SectionDecl& section) {
  Element e;
  e.A_ELEMENTO.assign(static_cast<std::size_t>(section.columns), 0.0);
  e.A_ELEANTE = e.A_ELEMENTO;
  e.A_TEXTOELE = CutText(section, e.MTEXTO);
  return e;
}

// Reads the record at MREGISELE, which must be an element's record (non-zero).
store::Status LoadElement(Program& p, const SectionState& s, Element& e) {
  store::Table& renta = OfficeOf(p).RENTA17();
  LIBRATEX_RETURN_IF_ERROR(renta.GoTo(static_cast<uint32_t>(s.MREGISELE)));
  e.MELEMENTO = static_cast<int>(renta.GetNumber(renta::ELEMENTO));
  e.MCLAVE = renta.GetString(renta::CLAVE);
  e.MTEXTO = renta.GetString(renta::TEXTO);
  e.MVALOR = renta.GetNumber(renta::VALOR());
  e.MVALORANT = renta.GetNumber(renta::VALORANT);
  for (int k = 1; k <= Columns(s); ++k) e.Col(k) = renta.GetNumber(renta::VALOR(k));
  // The snapshot of the loaded values: after a store, RunPage adds each column's change against it
  // to A_SUM.
  e.A_ELEANTE = e.A_ELEMENTO;
  e.A_TEXTOELE = CutText(*s.screen->section, e.MTEXTO);
  return store::Status::OK();
}

// Writes the element: appended under a new number when it is new, marked
// deleted when its text starts with a blank.
StoreResult StoreElement(Program& p, SectionState& s, Element& e) {
  store::Table& renta = OfficeOf(p).RENTA17();
  const tax::SectionDecl& section = *s.screen->section;
  // JoinText drops leading blanks of part 1, so a text starting with a blank means part 1 was left
  // empty after the join rule ran.
  e.MTEXTO = JoinText(section, e.A_TEXTOELE, s.screen->join_rule);
  const bool blank = e.MTEXTO.front() == ' ';
  // The record is a wealth item too: giving the element up must not take
  // the item with it.
  const bool keeps_item = !Blank(e.MCLAVE);
  const bool existing = s.MREGISELE != 0;
  const long taken = e.MREGISPATR;  // a free wealth item taken over
  // A new element left blank writes nothing, except one with a wealth key and no item taken, which
  // is appended to stay as a free wealth item.
  if (!existing && blank && !(keeps_item && taken == 0)) return StoreResult::kStored;
  store::Status st;
  bool claimed = false;
  // The free item is claimed (locked, and found still free) before
  // anything is written.
  auto claim = [&]() {
    bool free = false;
    // ClaimFreeItem reports whether the item at `taken` is still free; an item no longer free
    // becomes a Locked status, so nothing further is written.
    st = ClaimFreeItem(p, s, taken, &free);
    claimed = true;
    if (st.ok() && !free) st = store::Status::Locked("patrimonio libre");
    return st.ok();
  };
  // A new element's number is read and its record appended under the
  // append lock, so that two stations adding at once never take one number.
  bool appending = false;
  if (!existing) {
    appending = WaitForStation(p, store::APPENDLOCK, renta);
    if (!appending) st = store::Status::Locked("alta en RENTA17");
    int next = 0;
    // A blank new record keeps number 0, which is what ELEMENTO gets below.
    if (st.ok() && !blank)
      st = store::NextElementNumber(renta, p.session.family.MNUMERO, s.MDECLAR, s.MAPARTADO, &next);
    // With no room left, the append lock is released before leaving, and nothing has been
    // appended.
    if (st.ok() && next > kMaxElements) {
      (void)renta.UnlockAppend();
      ShowNotice(p, "¡ SECCION LLENA ! No admite más de 998 elementos");
      return StoreResult::kLeave;
    }
    if (st.ok() && taken != 0) {
      claim();  // the free item's own record becomes the element
    } else if (st.ok()) {
      // The appended record gets the family and declarant numbers here; the section code and the
      // other fields are written below with an existing element's.
      st = renta.AppendBlank();
      if (st.ok()) st = renta.SetNumber(renta::RENTANUM, p.session.family.MNUMERO);
      if (st.ok()) st = renta.SetNumber(renta::DECLANUM, s.MDECLAR);
    }
    if (st.ok()) st = renta.SetNumber(renta::ELEMENTO, next);
    if (st.ok() && !blank) {
      // MNUEVOELE keeps the highest number, since EditElement offers MNUEVOELE + 1 for the next
      // new element.
      s.MNUEVOELE = std::max(s.MNUEVOELE, next);
      // MREGISELE now points at the new record, so EditElement's later pages load it.
      s.MREGISELE = renta.RecNo();
      e.MELEMENTO = next;
    }
  } else {
    if (taken != 0) claim();
    if (st.ok()) st = renta.GoTo(static_cast<uint32_t>(s.MREGISELE));
    // An existing element's own record is locked; an item claimed for it is deleted only after
    // these writes.
    if (st.ok() && !WaitForLock(p, renta)) st = store::Status::Locked("registro del elemento");
  }
  // Read before any field is overwritten: the taken item's text when known, else the current
  // record's.
  const std::string item_text =
      !e.MTEXTOPATR.empty() ? e.MTEXTOPATR : renta.GetString(renta::TEXTO);
  // A blank element loses its section code, so it drops out of the section's scope and its walks.
  if (st.ok()) st = renta.SetString(renta::APARTADO, blank ? "  " : s.MAPARTADO);
  if (st.ok()) st = renta.SetString(renta::CLAVE, e.MCLAVE);
  // Giving up an element that carries a wealth key keeps the item's own text on the record.
  if (st.ok()) st = renta.SetString(renta::TEXTO, blank && keeps_item ? item_text : e.MTEXTO);
  if (st.ok()) st = renta.SetNumber(renta::VALOR(), e.MVALOR);
  if (st.ok() && taken != 0) st = renta.SetNumber(renta::VALORANT, e.MVALORANT);
  for (int k = 1; st.ok() && k <= Columns(s); ++k)
    st = renta.SetNumber(renta::VALOR(k), blank ? 0 : e.Col(k));
  if (st.ok() && blank) st = renta.SetNumber(renta::ELEMENTO, 0);
  if (st.ok()) st = renta.Flush();
  if (st.ok() && blank) {
    // Given up by the income side: the record stays as a free wealth item
    // when it carries one, and goes otherwise.
    if (!keeps_item) st = renta.Delete();
    // MREGISELE goes to 0, so EditElement runs none of the later pages.
    s.MREGISELE = 0;
  }
  // The record lock is released on every path, error or not.
  renta.UnlockRecord();
  if (claimed && existing) {
    // The element took the item's data: the free item's record goes.
    store::Status gone = renta.GoTo(static_cast<uint32_t>(taken));
    // The item's separate record is deleted only when the element's writes succeeded, and only
    // then does that delete's status count.
    if (st.ok() && gone.ok()) gone = renta.Delete();
    renta.UnlockRecord();
    if (st.ok()) st = gone;
  }
  // The append lock goes last, after the record lock, so no other station takes a number before
  // the record is written.
  if (appending) {
    const store::Status released = renta.UnlockAppend();
    if (st.ok()) st = released;
  }
  if (claimed && !st.ok()) {
    // Another station linked the item meanwhile: nothing was written.
    e.MREGISPATR = 0;
    ShowNotice(p, "El patrimonio libre elegido ya no está libre: no se ha guardado");
    return StoreResult::kLeave;
  }
  if (st.ok()) e.MREGISPATR = 0;
  // A new or deleted record can change which record is the section's first, so MREGIS is sought
  // again.
  if (st.ok()) st = SeekFirst(p, s);
  if (st.ok()) st = MarkFamily(p, !Blank(e.MCLAVE));
  // When setting MMEMDOS is "-", the table is also synced after each stored element.
  if (st.ok() && p.settings.Get(store::setting::MMEMDOS) == "-") st = renta.Sync();
  if (!st.ok()) {
    ShowStoreError(p, st);
    // kRevise returns to editing once the error has been shown.
    return StoreResult::kRevise;
  }
  // Tells RunSection that the income return must be marked unfinished on leaving.
  s.MGUARDA = true;
  return StoreResult::kStored;
}

// Pads or cuts the text to kSectionTextLength, then copies each declared part from its one-based
// position; the vector has as many entries as the highest part number, and undeclared numbers stay
// empty. A part 2 declared from 11 for 5 is substr(10, 5).
std::vector<std::string> CutText(const tax::SectionDecl& section, std::string_view text) {
  std::string t(text);
  t.resize(tax::kSectionTextLength, ' ');
  int parts = 0;
  for (const tax::TextPart& tp : section.text) parts = std::max(parts, tp.part);
  std::vector<std::string> out(static_cast<std::size_t>(parts));
  for (const tax::TextPart& tp : section.text)
    out[Index(tp.part)] = t.substr(Index(tp.from), static_cast<std::size_t>(tp.length));
  return out;
}

// Starts from kSectionTextLength blanks after applying the rule to this copy of the parts; each
// declared part is padded or cut to its length and written at its position, so a missing part
// leaves blanks and a later declaration overwrites an overlapping earlier one.
std::string JoinText(const tax::SectionDecl& section, std::vector<std::string> parts,
                     TextJoinRule rule) {
  if (rule != nullptr) rule(parts);
  std::string t(tax::kSectionTextLength, ' ');
  for (const tax::TextPart& tp : section.text) {
    std::string v = Index(tp.part) < parts.size() ? parts[Index(tp.part)] : "";
    if (tp.part == 1) {
      // Only part 1 loses its leading blanks; when it is all blanks, lead is its size and it
      // becomes empty.
      const std::size_t lead = std::min(v.find_first_not_of(' '), v.size());
      v = v.substr(lead);
    }
    v.resize(static_cast<std::size_t>(tp.length), ' ');
    t.replace(Index(tp.from), v.size(), v);
  }
  return t;
}

void PropertyMarkNeedsReference(std::vector<std::string>& parts) {
  // A join rule: when part 1 is blank, part 3 becomes two blanks, so the joined text carries no
  // reference for a given-up element.
  if (parts.size() >= 3 && Blank(parts[0])) parts[2] = "  ";
}

void ClearForDeletion(Element& e) {
  // Part 1 (index 0) stays as typed; each other part becomes one blank, which JoinText pads to its
  // length, and every column becomes 0.
  for (std::size_t i = 1; i < e.A_TEXTOELE.size(); ++i) e.A_TEXTOELE[i] = " ";
  std::fill(e.A_ELEMENTO.begin(), e.A_ELEMENTO.end(), 0.0);
}

ElementOptions NonNegative(ElementOptions options) {
  // Replaces any check already given with NotNegative.
  options.check = NotNegative();
  return options;
}

SectionFields::SectionFields(std::string_view section_code)
    : section_(tax::FindSection(section_code)) {}

ElementField SectionFields::Column(int row, int col, int k, ElementOptions options) const {
  const tax::ColumnDecl* c = tax::FindColumn(*section_, k);
  const std::string picture(c != nullptr ? c->picture : tax::picture::kAmount);
  // The calculator is offered unless a help was given or the calculator was asked for already.
  if (!options.calculator && options.help == console::kHelpNone) options.calculator = true;
  // The binding is named "A_ELEMENTO" on index k - 1, which ColumnOf reads back as column k.
  return {row, col, console::V(&Element::A_ELEMENTO, Index(k), "A_ELEMENTO"), picture,
          std::move(options)};
}

ElementField SectionFields::Part(int row, int col, int part, ElementOptions options) const {
  // The part's length comes from the last declaration of that part number, and is 1 when none
  // declares it.
  int length = 1;
  for (const tax::TextPart& tp : section_->text)
    if (tp.part == part) length = tp.length;
  return console::Text(row, col, console::V(&Element::A_TEXTOELE, Index(part), "A_TEXTOELE"),
                       length, std::move(options));
}

ElementField SectionFields::CodePart(int row, int col, int part, ElementOptions options) const {
  return console::Code(row, col, console::V(&Element::A_TEXTOELE, Index(part), "A_TEXTOELE"),
                       std::move(options));
}

ElementField SectionFields::PicturedPart(int row, int col, int part, std::string picture,
                                         ElementOptions options) const {
  return console::Pictured(row, col, console::V(&Element::A_TEXTOELE, Index(part), "A_TEXTOELE"),
                           std::move(picture), std::move(options));
}

// The NIF check gets the part's declared length, worked out the same way as in Part.
ElementField SectionFields::NifPart(int row, int col, int part, std::string help) const {
  int length = 1;
  for (const tax::TextPart& tp : section_->text)
    if (tp.part == part) length = tp.length;
  return Part(row, col, part,
              {.help = console::kHelpText, .text = Cp850(help), .check = Nif(false, length)});
}

// The column holds a day number shown as a date. Its binding name follows the A_ELEMENTO pattern,
// so ColumnOf treats it as column k, and an empty date stores 0.
ElementField SectionFields::DateColumn(int row, int col, int k, ElementOptions options) const {
  console::Var<Element> var{[k](Element& e) {
    const std::string name = "A_ELEMENTO[" + std::to_string(k - 1) + "]";
    return Binding::Custom(
        console::ValueKind::kDate, name,
        [&e, k] { return DbfDateText(ElementDayToDate(e.Col(k))); },
        [&e, k](std::string_view text) {
          const Date d = ParseDbfDate(text);
          e.Col(k) = d.empty() ? 0 : static_cast<double>(DateToElementDay(d));
        });
  }};
  return console::DateField(row, col, std::move(var), std::move(options));
}

// A short date kept inside a text part at offset `at`. A part shorter than at + 8 is padded with
// blanks before the eight characters are replaced, and an empty date writes eight blanks.
ElementField SectionFields::DateInPart(int row, int col, int part, int at,
                                       ElementOptions options) const {
  console::Var<Element> var{[part, at](Element& e) {
    const std::string name = "A_TEXTOELE[" + std::to_string(part - 1) + "]";
    return Binding::Custom(
        console::ValueKind::kDate, name,
        [&e, part, at] { return DbfDateText(ShortDate(e.Part(part), at)); },
        [&e, part, at](std::string_view text) {
          std::string& t = e.Part(part);
          const std::size_t from = static_cast<std::size_t>(at);
          if (t.size() < from + 8) t.resize(from + 8, ' ');
          t.replace(from, 8, ShortDateText(ParseDbfDate(text)));
        });
  }};
  return console::DateField(row, col, std::move(var), std::move(options));
}

ElementField SectionFields::FirstPart(int row, int col, int part, std::string help,
                                      int width) const {
  ElementField f = Part(row, col, part,
                        {.help = console::kHelpText,
                         .text = Cp850(help),
                         .rule = [part](Element& e, const Binding& value) {
                           if (!Blank(value.Text())) {
                             e.MELIMINA = '-';
                           } else if (e.MELIMINA == '-') {
                             (void)part;
                             ClearForDeletion(e);
                             e.MELIMINA = '+';
                           }
                           return std::string();
                         }});
  // A positive width replaces the picture with that many '!' characters.
  if (width > 0) f.picture = std::string(static_cast<std::size_t>(width), '!');
  return f;
}

// Draws a text page: the title band on row 3, then rows 5 to 21 cleared and filled from the TEXTO
// lines of `code`, page `which` onwards. The first line is centred into the band as the title and
// the rest go on rows 5 onwards. It stops at another code, at end of file, after 18 lines or on a
// failed seek or skip, and returns true in every case.
bool F_PANTA(Program& p, std::string_view code, int which) {
  Ui& ui = p.ui;
  store::Table& texto = OfficeOf(p).TEXTO();
  // The title band keeps its shading around the title.
  if (ui.colour()) ui.SetColour(console::kColourFrame);
  ui.Say(3, 1, std::string(78, '\xB0'));
  if (ui.colour()) ui.SetColour(console::kColourNormal);
  ui.Clear(5, 1, 21, 78);
  store::Status st = texto.Seek(code);
  if (st.ok() && texto.Found() && which > 0) st = texto.Skip(which * kScreenRecords);
  for (int k = 0; st.ok() && texto.Found() && k < kScreenRecords && !texto.Eof(); ++k) {
    if (texto.GetString(store::rentexto::CLAVE) != code) break;
    const std::string line = texto.GetString(store::rentexto::TEXTO);
    if (k == 0)
      console::F_CENTRA(ui, 3, 1, 78, " " + std::string(TrimRight(line)) + " ");
    else
      ui.Say(4 + k, 1, line.substr(0, 78));
    st = texto.Skip(1);
  }
  ui.Clear(23, 1, 23, 78);
  return true;
}

bool F_PANTACOM(Program& p, std::string_view declarant) {
  // Where each region's run starts in the "ca" texts and how many lines it
  // shows.
  struct Run {
    int region, skip, lines;
  };
  // Region 6, for instance, skips the first 76 "ca" lines and shows the next 10.
  static constexpr Run kRuns[] = {
      {1, 0, 16},    {2, 16, 16},   {3, 32, 16},   {4, 48, 12},  {5, 60, 16},
      {6, 76, 10},   {7, 86, 14},   {8, 100, 16},  {9, 116, 12}, {10, 128, 13},
      {11, 141, 14}, {12, 155, 12}, {13, 167, 10}, {16, 177, 8}, {17, 185, 16},
  };
  Ui& ui = p.ui;
  const FamilyState& f = p.session.family;
  // Declarant "2" takes MCONYUCOM; any other declarant takes MCOMUNIDAD, as in DeclarantRegion.
  const int region = declarant == "2" ? f.MCONYUCOM : f.MCOMUNIDAD;
  // A region not in the table keeps a single line, so no text is drawn and rows 7 to 17 are only
  // cleared.
  Run run{region, 0, 1};
  for (const Run& r : kRuns)
    if (r.region == region) run = r;
  store::Table& texto = OfficeOf(p).TEXTO();
  if (run.lines > 1) {
    store::Status st = texto.Seek("ca");
    if (st.ok() && texto.Found() && run.skip > 0) st = texto.Skip(run.skip);
    for (int k = 0; st.ok() && texto.Found() && k < run.lines && !texto.Eof(); ++k) {
      if (texto.GetString(store::rentexto::CLAVE) != "ca") break;
      const std::string line = texto.GetString(store::rentexto::TEXTO);
      // The run's first line goes on row 6 cut to 45 columns; the others go on the rows below it
      // at full width.
      if (k == 0)
        ui.Say(6, 1, line.substr(0, 45));
      else
        ui.Say(6 + k, 1, line.substr(0, 78));
      st = texto.Skip(1);
    }
  }
  // Clears below the run: region 6's ten lines clear rows 16 to 17, runs of 11 to 15 lines clear
  // to row 21, and 16-line runs clear nothing.
  if (run.lines < 11)
    ui.Clear(run.lines + 6, 1, 17, 78);
  else if (run.lines < 16)
    ui.Clear(run.lines + 6, 1, 21, 78);
  return true;
}

// Sums every column over the section's records from MREGIS and raises MNUEVOELE to the highest
// element number seen (never lowering it). The summary is shown even after a store error.
void F_SUMAS(Program& p, SectionState& s) {
  store::Table& renta = OfficeOf(p).RENTA17();
  s.A_SUM.assign(static_cast<std::size_t>(Columns(s)), 0.0);
  store::Status st = store::Status::OK();
  if (s.MREGIS != 0) st = renta.GoTo(static_cast<uint32_t>(s.MREGIS));
  while (s.MREGIS != 0 && st.ok() && InScope(p, s)) {
    for (int k = 1; k <= Columns(s); ++k) s.A_SUM[Index(k)] += renta.GetNumber(renta::VALOR(k));
    s.MNUEVOELE = std::max(s.MNUEVOELE, static_cast<int>(renta.GetNumber(renta::ELEMENTO)));
    st = renta.Skip(1);
  }
  if (!st.ok()) ShowStoreError(p, st);
  ShowSummary(p, s);
}

bool LOCAELEM(Program& p, SectionState& s) {
  Ui& ui = p.ui;
  // With no elements there is only a message to pass back, and false tells ElementPrompt that no
  // box was opened.
  if (s.MREGIS == 0) {
    ui.MMENSAJE = Cp850("¡ NO TIENE ! ");
    return false;
  }
  for (char k : {'+', '-', '.'}) ui.ReleaseKey(k);
  store::Table& renta = OfficeOf(p).RENTA17();
  store::Status st = renta.GoTo(static_cast<uint32_t>(s.MREGIS));
  console::F_ABRECUAD(ui, 11, 13, 22, 79, " LOCALIZACION DE ELEMENTOS ");
  ui.Say(14, 14, Cp850("Núm. Descripcion"));
  int row = 15;
  while (st.ok() && InScope(p, s)) {
    // Past row 19 the page is full; a blank answer clears the rows and starts again at row 15, and
    // "-" stops.
    if (row > 14 + kListRows) {
      ui.SetConfirm(false);
      ui.Warn();
      ui.Say(21, 17, Cp850("¿ CONTINUAR ? [ ]  [-] Salir"));
      std::string answer = " ";
      std::vector<console::Field> form{{21, 32, Binding(answer, "MOPCION"), "!", {}, [](Ui& u) {
                                          const console::ActiveField* a = u.Active();
                                          const std::string v = a ? a->Text() : " ";
                                          if (v == " " || v == "-") return true;
                                          u.Warn();
                                          return false;
                                        }}};
      console::Read(ui, form, "LOCAELEM");
      ui.RestoreConfirm();
      if (answer == "-") break;
      ui.Clear(15, 15, 19, 78);
      row = 15;
    }
    ui.Say(row, 15, Pictured("999", renta.GetNumber(renta::ELEMENTO)));
    ui.Say(row, 19, renta.GetString(renta::TEXTO).substr(0, 60));
    ++row;
    st = renta.Skip(1);
  }
  // Clears rows left over from a previous, longer page.
  if (row <= 14 + kListRows) ui.Clear(row, 15, 19, 78);
  ui.Clear(21, 14, 21, 78);
  // The box stays open on return; ElementPrompt closes it after its next read.
  if (!st.ok()) ShowStoreError(p, st);
  return true;
}

namespace {

// Loops until an answer is settled: -1 leaves, 0 opens the element list and asks again, the new
// and import answers clear MREGISELE for a new element, and any other number is looked up in the
// section. The answer keys act as menu keys only during the read.
int ElementPrompt(Program& p, SectionState& s, bool import_answer) {
  Ui& ui = p.ui;
  store::Table& renta = OfficeOf(p).RENTA17();
  std::string message;
  bool list_open = false;
  const std::vector<console::Key> answers =
      import_answer ? std::vector<console::Key>{'+', '-', '.', console::key::kIns}
                    : std::vector<console::Key>{'+', '-', '.'};
  while (true) {
    ui.SetConfirm(false);
    for (console::Key k : answers) ui.SetKey(k, console::SetMenuAction());
    ui.Warn();
    ui.Clear(23, 1, 23, 78);
    ui.Say(23, 4,
           Cp850(import_answer ? "¿ ELEMENTO ?      (.) Buscar /(-) Salir /(+) Alta/(Insert) "
                               : "¿ ELEMENTO ?      (.) Buscar /(-) Salir /(+) Alta ") +
               message);
    message.clear();
    double number = 0;
    std::vector<console::Field> form{{23, 17, Binding(number, "MELEMENTO"), "999", {}, [](Ui& u) {
                                        const console::ActiveField* a = u.Active();
                                        const double v = a ? a->Number() : 0;
                                        // A typed number must lie in 1..kMaxElements.
                                        if (v >= 1 && v <= kMaxElements) return true;
                                        u.Warn();
                                        return false;
                                      }}};
    console::Read(ui, form, import_answer ? "F_ELEMIMPO" : "F_ELEMENTO");
    for (console::Key k : answers) ui.ReleaseKey(k);
    ui.RestoreConfirm();
    // An open list stays visible while the next number is read and is closed right after.
    if (list_open) {
      console::F_CIERCUAD(ui);
      list_open = false;
    }
    const int answer = static_cast<int>(number);
    if (answer == -1) return -1;
    if (answer == 0) {
      ui.MMENSAJE.clear();
      list_open = LOCAELEM(p, s);
      message = ui.MMENSAJE;
      ui.MMENSAJE.clear();
      continue;
    }
    if (answer == console::kAnswerNew || answer == console::kAnswerImport) {
      // MNUEVOELE is the highest number in use, so a new element would pass kMaxElements.
      if (s.MNUEVOELE >= kMaxElements) {
        message = Cp850("¡ SECCION LLENA !");
        continue;
      }
      s.MREGISELE = 0;
      return answer;
    }
    store::Status st = store::Status::OK();
    if (s.MREGIS != 0) st = renta.GoTo(static_cast<uint32_t>(s.MREGIS));
    // A walk from the first record; on a match MREGISELE points at that record for EditElement.
    while (s.MREGIS != 0 && st.ok() && InScope(p, s)) {
      if (static_cast<int>(renta.GetNumber(renta::ELEMENTO)) == answer) {
        s.MREGISELE = renta.RecNo();
        return answer;
      }
      st = renta.Skip(1);
    }
    if (!st.ok()) ShowStoreError(p, st);
    message = Cp850("¡ NO EXISTE !");
  }
}

}  // namespace

int F_ELEMENTO(Program& p, SectionState& s) { return ElementPrompt(p, s, false); }

// The same prompt with Insert as a further answer and its own routine name.
int F_ELEMIMPO(Program& p, SectionState& s) { return ElementPrompt(p, s, true); }

namespace {

// One page of the element on the screen cycle; its store step stores the
// whole element.  The totals follow what was stored.
ScreenOutcome RunPage(Program& p, SectionState& s, Element& e,
                      const std::vector<ElementGroup>& groups,
                      const std::function<void(Ui&, const Element&)>& figures,
                      const std::vector<AppliedAmount>& applied, Pass start) {
  const SectionScreen& screen = *s.screen;
  console::ScreenOf<Element> declared{.routine = std::string(screen.section->procedure),
                                      .groups = groups};
  // The form edits e in place, so StoreElement and the figure callbacks see what was typed.
  console::ScreenForm form = console::Bind(declared, e);
  // A blank first text ends the editing at once: the cleared element is
  // shown whole and the confirmation decides.
  form.recompute = [&form, &e, &figures, &applied](Ui& u) {
    // MELIMINA goes to '.', so this runs once per blanking; the read ends and every group is
    // redrawn, showing the cleared element whole before the confirmation.
    if (e.MELIMINA == '+') {
      e.MELIMINA = '.';
      u.EndRead();
      u.M_SALTO = true;
      for (const console::Group& g : form.groups) console::ShowGroup(u, g);
    }
    if (figures) figures(u, e);
    ShowApplied(u, applied, e);
    return true;
  };
  const ScreenOutcome outcome =
      console::RunScreen(p.ui, form, start, [&](Ui&) { return StoreElement(p, s, e); });
  // M_SALTO is reset so the next page's read starts normally.
  p.ui.M_SALTO = false;
  if (outcome == ScreenOutcome::kStore)
    for (int k = 1; k <= Columns(s); ++k) s.A_SUM[Index(k)] += e.Col(k) - e.A_ELEANTE[Index(k)];
  return outcome;
}

}  // namespace

void EditElement(Program& p, SectionState& s, bool imported) {
  Ui& ui = p.ui;
  const SectionScreen& screen = *s.screen;
  Element e = EmptyElement(*screen.section);
  const bool is_new = s.MREGISELE == 0;
  if (is_new) {
    // A new element is offered one past the highest number in use.
    e.MELEMENTO = s.MNUEVOELE + 1;
    if (screen.fresh) screen.fresh(e);
    // An activity that cannot be imported leaves an empty new element.
    if (imported) (void)F_IMPORTAR(p, s, e);
  } else if (store::Status st = LoadElement(p, s, e); !st.ok()) {
    ShowStoreError(p, st);
    return;
  }
  if (screen.opened) screen.opened(e);
  if (!screen.first_texts.empty()) F_PANTA(p, screen.first_texts);
  if (screen.open) screen.open(p, e);
  ui.Say(screen.number_row, screen.number_col, Pictured("999", e.MELEMENTO));
  // A copy of the screen's groups, so the wealth key step is added for this run only.
  std::vector<ElementGroup> first = screen.groups;
  // The wealth key step comes before the element's fields in every pass.
  if (screen.asset_link)
    first.insert(
        first.begin(),
        ElementGroup{
            .honours_skip = false, .after = [&p, &s](Ui&, Element& d, console::GroupEdit how) {
              // F_PATRI edits the wealth key after the group was edited, and only displays it
              // otherwise.
              return F_PATRI(p, s, d,
                             how == console::GroupEdit::kEdited ? Pass::kEdit : Pass::kDisplay);
            }});
  // A new element opens in the edit pass, an existing one in the display pass.
  ScreenOutcome outcome = RunPage(p, s, e, first, screen.figures, screen.applied,
                                  is_new ? Pass::kEdit : Pass::kDisplay);
  // The later pages belong to an element on file: one stored now, or one
  // that was and was not deleted.  Esc leaves the element.
  for (const SectionPage& page : screen.later_pages) {
    if (outcome == ScreenOutcome::kEscape || s.MREGISELE == 0) break;
    F_PANTA(p, page.texts);
    // Each later page reloads the element from file, so it sees what was stored and takes a fresh
    // snapshot for the sums.
    e = EmptyElement(*screen.section);
    if (store::Status st = LoadElement(p, s, e); !st.ok()) {
      ShowStoreError(p, st);
      break;
    }
    if (screen.opened) screen.opened(e);
    // What the pages before stored counts in what this one works out.
    if (screen.open) screen.open(p, e);
    // The caption is part 1 of the element's text.
    ui.Say(page.caption_row, page.caption_col, e.Part(1));
    outcome = RunPage(p, s, e, page.groups, page.figures, page.applied, Pass::kDisplay);
  }
  ShowSummary(p, s);
}

// Resets the section's state, sums its elements and prompts for elements until -1, then marks the
// income return unfinished when anything was stored.
void RunSection(Program& p, SectionState& s) {
  s.MAMBITO = store::SectionScope(p.session.family.MNUMERO, s.MDECLAR, s.MAPARTADO);
  s.MREGISELE = 0;
  s.MNUEVOELE = 0;
  s.MGUARDA = false;
  if (store::Status st = SeekFirst(p, s); !st.ok()) ShowStoreError(p, st);
  F_SUMAS(p, s);
  // The import answer is offered only when the screen imports and setting MMEMIMPOR is "+".
  const bool imports = s.screen->imports && p.settings.Get(store::setting::MMEMIMPOR) == "+";
  for (int answer; (answer = imports ? F_ELEMIMPO(p, s) : F_ELEMENTO(p, s)) != -1;) {
    // The entry screen is restored before each element, so each one starts from the section's
    // background.
    p.ui.RestoreScreen(s.MPANTAENTR);
    EditElement(p, s, answer == console::kAnswerImport);
  }
  // When nothing was stored, LISTA17 is left untouched.
  if (!s.MGUARDA) return;
  // The income return must be finished again.
  store::Table& lista = OfficeOf(p).LISTA17();
  store::Status st = lista.GoTo(static_cast<uint32_t>(p.session.family.MREGISLIS));
  if (st.ok() && !WaitForLock(p, lista)) st = store::Status::Locked("registro de la familia");
  if (st.ok()) st = lista.SetString(lista::ELEDECLAR, " ");
  if (st.ok()) st = lista.Flush();
  // The family record's lock is released on every path.
  lista.UnlockRecord();
  if (!st.ok()) ShowStoreError(p, st);
}

int DeclarantRegion(const Program& p, std::string_view declarant) {
  return declarant == "2" ? p.session.family.MCONYUCOM : p.session.family.MCOMUNIDAD;
}

const SectionScreen* ScreenForDeclarant(const SectionScreen& screen, int region) {
  // Screens with a by_region builder give the one for the region; the others stand for every
  // region.
  return screen.by_region != nullptr ? &screen.by_region(region) : &screen;
}

// The first page takes first_texts when present and texts otherwise, with the screen's own groups,
// figures and applied amounts; the later pages follow in order.
std::vector<SectionPage> PagesOf(const SectionScreen& screen) {
  std::vector<SectionPage> pages{
      {.texts = screen.first_texts.empty() ? screen.texts : screen.first_texts,
       .groups = screen.groups,
       .figures = screen.figures,
       .applied = screen.applied}};
  pages.insert(pages.end(), screen.later_pages.begin(), screen.later_pages.end());
  return pages;
}

// Maps a two-character section code (blank-padded, as in "A ") to its screen; builders that serve
// several codes get the code itself. Any other code gives nullptr.
const SectionScreen* FindSectionScreen(std::string_view code) {
  if (code == "A ") return &DATOSA();
  if (code == "J1") return &DATOSJ1();
  if (code == "J2" || code == "J3") return &DATOSJ2(code);
  if (code == "J4") return &DATOSJ4();
  if (code == "M4") return &DATOSM4();
  if (code == "M5") return &DATOSM5();
  if (code == "OD" || code == "DC" || code == "DA") return &DATOSOD(code);
  if (code == "B ") return &DATOSB();
  if (code == "C1") return &DATOSC1();
  if (code == "C2") return &DATOSC2();
  if (code == "F2" || code == "F3" || code == "F4" || code == "F5") return &DATOSH(code);
  if (code == "D1" || code == "D2" || code == "D4" || code == "D5") return &DATOSD(code);
  if (code == "D6") return &DATOSD6();
  if (code == "E2" || code == "E3" || code == "E4" || code == "E5") return &DATOSE(code);
  return nullptr;
}

}  // namespace libratex::entry
