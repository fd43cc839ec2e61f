// "Datos de Patrimonio": the menu of the wealth classes by their form 714
// letters, the declarant, the list of the class's items and the
// declaration-wide data.
#include "wealth/entry_procedures.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/money.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/declare.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/asset_link.h"
#include "entry/elements.h"
#include "entry/family_select.h"
#include "store/fields.h"
#include "tax/snapshot_loader.h"
#include "tax/wealth.h"
#include "tax/wealth_classes.h"
#include "wealth/items.h"

namespace libratex::wealth {

using console::Binding;
using console::Cp850;
using console::Key;
using console::Pass;
using console::Ui;
using entry::OfficeOf;
using entry::Program;
namespace lista = store::lista;
namespace key = console::key;

namespace {

// Thirteen characters wide, the width the blank amount columns are cleared to.
constexpr std::string_view kAmount = "99,999,999.99";
// The list shows kPageLines lines from this row, so rows 8 to 17.
constexpr int kFirstRow = 8;
constexpr int kPageLines = 10;

std::string Pictured(std::string_view picture, double value) {
  return console::Picture(picture, console::ValueKind::kNumber).FormatNumber(value);
}

// The options of the menu: every class's shown key, then "DC".
bool IsOption(std::string_view v) { return v == "DC" || tax::ClassByShown(v) != nullptr; }

// Marks the family's wealth return as to be finished again (and activates
// it when it never was).
store::Status MarkFamily(Program& p, bool only_when_not_activated) {
  // Positions LISTA17 on the family's record, MREGISLIS.
  store::Table& t = OfficeOf(p).LISTA17();
  LIBRATEX_RETURN_IF_ERROR(t.GoTo(static_cast<uint32_t>(p.session.family.MREGISLIS)));
  const std::string pat = t.GetString(lista::PATIMPRES);
  // With only_when_not_activated, the record is written only when PATIMPRES is "0 ". In either
  // mode, a record already at "  " is left alone.
  if (only_when_not_activated && pat != "0 ") return store::Status::OK();
  if (pat == "  ") return store::Status::OK();
  // A record that cannot be locked is not written and gives a Locked status.
  if (!store::RECLOCK(t, 0)) return store::Status::Locked("registro de la familia");
  store::Status st = t.SetString(lista::PATIMPRES, "  ");
  if (st.ok()) st = t.Flush();
  // The unlock runs whether or not the write succeeded.
  t.UnlockRecord();
  return st;
}

void Header(Program& p) {
  // Restores the saved menu screen before the family header is drawn over it.
  p.ui.RestoreScreen(p.ui.MPANTAMENU);
  entry::ShowFamilyHeader(p);
}

std::string AskOption(Program& p) {
  Ui& ui = p.ui;
  ui.Warn();
  std::string option = "  ";
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("¿ OPCION ?    [  ]  [. ] Marcar Datos / [- ] Salir") + ui.MMENSAJE);
  // '-' leaves the menu and '.' draws the class markers; both keys are released after the read so
  // they stay out of the class screens.
  ui.SetKey('-', console::SetMenuAction());
  ui.SetKey('.', [&p](Ui&, std::string_view, int, std::string_view) { F_MOSTRAPA(p); });
  ui.SetConfirm(false);
  std::vector<console::Field> form{{23, 19, Binding(option, "MOPCION"), "!!", {}, [](Ui& u) {
                                      const console::ActiveField* a = u.Active();
                                      std::string v = a != nullptr ? a->Text() : "";
                                      // The entry is padded to two characters, so a one-letter key
                                      // is compared as the letter followed by a blank.
                                      v.resize(2, ' ');
                                      if (IsOption(v)) return true;
                                      return console::Refuse(
                                          u, Cp850("Clave no válida: elija una de la tabla"));
                                    }}};
  console::Read(ui, form, "ENTRAPAT");
  ui.ReleaseKey('-');
  ui.ReleaseKey('.');
  ui.RestoreConfirm();
  option.resize(2, ' ');
  // Any entry starting with '-' is reported as "-"; anything else is the two-character key.
  return option.front() == '-' ? "-" : option;
}

// The class's page: title, labels (from the third record of its texts, 16
// lines from row 5), column heading and form number.
void DrawClass(Program& p, const tax::WealthClass& cls) {
  Ui& ui = p.ui;
  Header(p);
  if (ui.colour()) ui.SetColour(console::kColourFrame);
  ui.Say(3, 1, std::string(78, '\xB0'));
  if (ui.colour()) ui.SetColour(console::kColourNormal);
  console::F_CENTRA(ui, 3, 1, 78, " " + Cp850(cls.title) + " ");
  ui.Clear(5, 1, 21, 78);
  store::Table& texto = OfficeOf(p).TEXTO();
  const std::string code(cls.texts);
  store::Status st = texto.Seek(code);
  // Skipping two records puts the table on the third record of the class's texts.
  if (st.ok() && texto.Found()) st = texto.Skip(2);
  // Labels stop at row 20, at the end of the table, at a store error or at the first record with
  // another key.
  for (int row = 5; st.ok() && texto.Found() && row <= 20 && !texto.Eof(); ++row) {
    if (texto.GetString(store::rentexto::CLAVE) != code) break;
    ui.Say(row, 1, texto.GetString(store::rentexto::TEXTO).substr(0, 78));
    st = texto.Skip(1);
  }
  if (!cls.heading.empty()) ui.Say(6, 8, Cp850(cls.heading));
  ui.Say(19, 62, std::string(cls.form_number));
  ui.Clear(23, 1, 23, 78);
}

// The list of one class for one declarant.
class ItemList {
 public:
  // The lines belong to the caller and are edited in place. top_ is the index shown on the first
  // row, and cur_ is the line being edited.
  ItemList(Program& p, const tax::WealthClass& cls, std::vector<ItemLine>& lines)
      : ui_(p.ui), cls_(cls), layout_(tax::LayoutOf(cls.layout)), lines_(lines) {}

  // F_SAYPATRI over the page and the total.
  void ShowPage() {
    for (int k = 0; k < kPageLines; ++k) ShowLine(top_ + k);
    ShowTotal();
  }

  // F_DATOSPAT from line `first`: false when Esc ended the editing.
  bool Edit(std::size_t first) {
    // lines_ must not be empty, or size() - 1 wraps around; RunList guarantees at least one line.
    cur_ = std::min(first, lines_.size() - 1);
    top_ = std::min(top_, cur_);
    if (cur_ >= top_ + kPageLines) top_ = cur_ - kPageLines + 1;
    ShowPage();
    while (true) {
      Key move = 0;
      bool escaped = false;
      EditLine(move, escaped);
      if (escaped) {
        RestoreRow19();
        return false;
      }
      // A blank key empties the line's values but keeps its record number, text and income link,
      // so storing can still find the record.
      if (lines_[cur_].BlankKey()) {
        // F_ANULAPAT: the line goes, the record (if any) with the store.
        ItemLine blank = BlankLine(layout_);
        blank.recno = lines_[cur_].recno;
        blank.text = lines_[cur_].text;
        blank.section = lines_[cur_].section;
        blank.element = lines_[cur_].element;
        lines_[cur_] = blank;
      }
      ShowLine(cur_);
      RestoreRow19();
      ShowTotal();
      // '-' ends the editing normally; RunList then asks for confirmation.
      if (move == '-') return true;
      if (move == key::kUp) {
        if (cur_ > 0) --cur_;
      } else if (move == key::kPgDn) {
        // PgDn advances by kPageLines - 1, so one line stays on the screen; from top 0 it goes to
        // 9, clamped to the last line.
        top_ = std::min(top_ + kPageLines - 1, lines_.size() - 1);
        cur_ = top_;
      } else if (move == key::kPgUp) {
        top_ = top_ >= kPageLines - 1 ? top_ - (kPageLines - 1) : 0;
        cur_ = top_;
      } else {
        // Down, or past the line's last field: past the last line a
        // blank line is added (F_MASPATRI), unless that one is blank.
        if (cur_ + 1 == lines_.size()) {
          // At the last line with a blank key, no new line is added and the same line is edited
          // again.
          if (lines_[cur_].BlankKey()) continue;
          lines_.push_back(BlankLine(layout_));
        }
        ++cur_;
      }
      // Keeps cur_ within the shown page after any move.
      if (cur_ < top_) top_ = cur_;
      if (cur_ >= top_ + kPageLines) top_ = cur_ - kPageLines + 1;
      ShowPage();
    }
  }

 private:
  int RowOf(std::size_t index) const { return kFirstRow + static_cast<int>(index - top_); }

  void ShowLine(std::size_t index) {
    const int row = kFirstRow + static_cast<int>(index - top_);
    // Positions past the list clear every column of their row, 13 wide for amounts and the part's
    // length for other fields.
    if (index >= lines_.size()) {
      for (const tax::ItemPart& part : layout_.parts)
        ui_.Say(row, part.col,
                std::string(static_cast<std::size_t>(part.amount ? 13 : part.length), ' '));
      ui_.Say(row, tax::kItemValueCol, std::string(13, ' '));
      return;
    }
    const ItemLine& l = lines_[index];
    const bool blank = l.BlankKey();
    for (std::size_t i = 0; i < layout_.parts.size(); ++i) {
      const tax::ItemPart& part = layout_.parts[i];
      if (part.amount)
        ui_.Say(row, part.col, blank ? std::string(13, ' ') : Pictured(kAmount, l.amounts[i]));
      else
        ui_.Say(row, part.col, l.parts[i]);
    }
    ui_.Say(row, tax::kItemValueCol,
            blank ? std::string(13, ' ') : Pictured(tax::kItemValuePicture, l.value));
  }

  void ShowTotal() {
    const double total = LinesTotal(lines_);
    // Totals above 9999999.99 switch to a picture with one separator fewer; it is still 13
    // characters wide.
    ui_.Say(19, 65, Pictured(total > 9999999.99 ? "999999,999.99" : kAmount, total));
  }

  void ShowLink(const ItemLine& l) {
    ui_.Clear(19, 1, 19, 40);
    // A line with a section shows its section and element; otherwise it reports that no income is
    // assigned.
    if (!Blank(l.section)) {
      ui_.Say(19, 4, "Apart.Renta : " + l.section);
      ui_.Say(19, 21, "Elemento : " + Pictured("999", l.element));
    } else {
      ui_.Say(19, 4, "Sin Renta Asignada");
    }
  }

  void RestoreRow19() {
    ui_.Clear(19, 1, 19, 40);
    // The form number shares row 19 with the link shown by ShowLink, so it is redrawn here.
    ui_.Say(19, 62, std::string(cls_.form_number));
    ui_.Clear(21, 1, 21, 78);
  }

  void EditLine(Key& move, bool& escaped) {
    ItemLine& l = lines_[cur_];
    const int row = RowOf(cur_);
    ShowLink(l);
    // Records the key that ended the line, which Edit then uses to move, and ends the read.
    auto end_line = [&move](Ui& u, std::string_view, int, std::string_view) {
      move = u.LastKey();
      u.EndRead(true);
    };
    const std::vector<Key> moves{'-', key::kDown, key::kUp, key::kPgDn, key::kPgUp};
    // Esc sets escaped, so Edit stops without processing the line further.
    auto esc = [&escaped](Ui& u, std::string_view, int, std::string_view) {
      escaped = true;
      u.EndRead();
    };
    std::vector<console::Field> form;
    for (std::size_t i = 0; i < layout_.parts.size(); ++i) {
      const tax::ItemPart& part = layout_.parts[i];
      if (part.amount) {
        form.push_back({row, part.col, Binding(l.amounts, i, "A_VAR"), std::string(kAmount),
                        [&esc](Ui& u) {
                          u.Clear(23, 1, 23, 78);
                          u.Say(23, 4, "[+] Calculadora ");
                          u.SetKey('+', console::CalculaAction());
                          u.SetKey(key::kEsc, esc);
                          return true;
                        },
                        [](Ui& u) {
                          u.ReleaseKey('+');
                          const console::ActiveField* a = u.Active();
                          if (a != nullptr && a->Number() < 0)
                            return console::Refuse(u, Cp850("No admite importes negativos"));
                          return true;
                        }});
        continue;
      }
      // The first part is the line's key. While it is edited, the move keys end the line, and a
      // blank key ends the line at once.
      if (i == 0) {
        form.push_back(
            {row, part.col, Binding(l.parts, i, "A_VAR1"),
             std::string(static_cast<std::size_t>(part.length), '!'),
             [&, moves](Ui& u) {
               u.Clear(21, 1, 21, 78);
               u.Say(21, 4,
                     Cp850("Movimiento Pantalla : [Flechas : Arr./Aba.] / [Av.Pág.] / [Re.Pág.]"));
               u.Clear(23, 1, 23, 78);
               u.Say(23, 4,
                     Cp850("En blanco borra. " + std::string(layout_.key_help) + "[-] Salir"));
               for (Key k : moves) u.SetKey(k, end_line);
               return true;
             },
             [part, moves](Ui& u) {
               for (Key k : moves) u.ReleaseKey(k);
               const console::ActiveField* a = u.Active();
               const std::string v = a != nullptr ? a->Text() : "";
               if (!tax::ItemPartAccepts(part, v))
                 return console::Refuse(u, Cp850("Valor no admitido"));
               if (Blank(v)) u.EndRead(true);  // a blank key ends the line
               return true;
             }});
        continue;
      }
      const std::string help(part.help);
      form.push_back({row, part.col, Binding(l.parts, i, "A_VAR"),
                      std::string(static_cast<std::size_t>(part.length), '!'),
                      [help](Ui& u) {
                        u.Clear(23, 1, 23, 78);
                        if (!help.empty()) u.Say(23, 4, Cp850(help));
                        return true;
                      },
                      [part](Ui& u) {
                        const console::ActiveField* a = u.Active();
                        if (a != nullptr && !tax::ItemPartAccepts(part, a->Text()))
                          return console::Refuse(u, Cp850("Valor no admitido"));
                        return true;
                      }});
    }
    const double previous = l.previous;
    console::HotKeyAction calvalpa;
    // The hook calls itself through a reference, so after either action it binds '+', Ins and Esc
    // again. Ins recalls the previous year's value and '+' opens the calculator.
    calvalpa = [&calvalpa, &esc, previous](Ui& u, std::string_view, int, std::string_view) {
      // F_CALVALPA.
      if (u.LastKey() == key::kIns)
        entry::RecallPreviousValue(u, previous);
      else
        console::F_CALCULA(u);
      u.SetKey('+', calvalpa);
      u.SetKey(key::kIns, calvalpa);
      u.SetKey(key::kEsc, esc);
    };
    form.push_back({row, tax::kItemValueCol, Binding(l.value, "A_VALO"),
                    std::string(tax::kItemValuePicture),
                    [&calvalpa, &esc](Ui& u) {
                      // F_WHEVALPA.
                      u.Clear(23, 1, 23, 78);
                      u.Say(23, 4, "(+) Calculadora / (Insert) Recupera Valor Ejerc. Anterior");
                      u.SetKey('+', calvalpa);
                      u.SetKey(key::kIns, calvalpa);
                      u.SetKey(key::kEsc, esc);
                      return true;
                    },
                    [](Ui& u) {
                      // F_VALVALPA.
                      u.ReleaseKey('+');
                      u.ReleaseKey(key::kIns);
                      const console::ActiveField* a = u.Active();
                      if (a != nullptr && a->Number() < 0)
                        return console::Refuse(u, Cp850("No admite valores negativos"));
                      return true;
                    }});
    ui_.SetKey(key::kEsc, esc);
    ui_.MPASA = Pass::kEdit;
    console::Read(ui_, form, "F_DATOSPAT");
    // Esc pressed after the calculator leaves the pass in display mode instead of setting escaped.
    if (ui_.MPASA == Pass::kDisplay) escaped = true;  // Esc after the calculator
    for (Key k : moves) ui_.ReleaseKey(k);
    // Every key the hooks may have bound is released here, because a valid hook may not have run.
    for (Key k : {Key{'+'}, key::kIns, key::kEsc}) ui_.ReleaseKey(k);
    // A key the line refuses cannot stay: the line is asked again.
    if (!escaped && !tax::ItemPartAccepts(layout_.parts[0], l.parts[0])) {
      console::Refuse(ui_, Cp850("Valor no admitido"));
      l.parts[0] = std::string(static_cast<std::size_t>(layout_.parts[0].length), ' ');
      move = 0;
      // The line is asked again with its key cleared; move is reset so only the retry decides
      // where editing goes.
      EditLine(move, escaped);
    }
  }

  Ui& ui_;
  const tax::WealthClass& cls_;
  const tax::ItemLayout& layout_;
  std::vector<ItemLine>& lines_;
  std::size_t top_ = 0;
  std::size_t cur_ = 0;
};

// One declarant's class: the list, editing, confirmation and store.
void RunList(Program& p, const tax::WealthClass& cls, int declarant) {
  Ui& ui = p.ui;
  store::Table& renta = OfficeOf(p).RENTA17();
  const int family = p.session.family.MNUMERO;
  std::vector<ItemLine> lines;
  if (store::Status st = LoadItems(renta, family, declarant, cls, &lines); !st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  const tax::ItemLayout& layout = tax::LayoutOf(cls.layout);
  // An empty list goes straight to editing on a single blank line; a loaded list is first shown
  // and confirmed.
  bool editing = lines.empty();
  if (lines.empty()) lines.push_back(BlankLine(layout));
  ItemList list(p, cls, lines);
  list.ShowPage();
  bool edited = false;
  while (true) {
    if (editing) {
      // Esc discards every change made in this visit, including changes from earlier rounds of
      // '+'.
      if (!list.Edit(0)) return;  // Esc: nothing stored
      edited = true;
    }
    // '+' goes back to editing, and '-' leaves without storing. Any other answer stores, but only
    // if editing happened at least once.
    console::F_CORRECTO(ui, " +-");
    if (ui.MOPCION == "+") {
      editing = true;
      continue;
    }
    if (ui.MOPCION == "-" || !edited) return;
    break;
  }
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, "GUARDANDO ... ");
  store::Status st = StoreItems(renta, family, declarant, cls, lines);
  // The family is marked only after the items are stored without error.
  if (st.ok()) st = MarkFamily(p, false);
  ui.Clear(23, 1, 23, 78);
  if (!st.ok()) entry::ShowStoreError(p, st);
}

// The declaration-wide data of one declarant.
struct WideData {
  std::string state;  // of the income return, at (5, 65)
  bool income_open = false;
  double PATGENER = 0, PATCUOTR = 0, PATDIVIR = 0, BASAHORRO = 0, CUOAHORRO = 0, CUOTAEXT = 0,
         BASEEXT = 0, BASENO = 0, BASECEU = 0, BIENEXTR = 0, CUOTAEFE = 0, BIENCAT = 0, BIENVAL = 0;
};

// An empty message means the value is accepted.
std::string NotNegative(const Binding& v) {
  return v.Number() < 0 ? Cp850("No admite importes negativos") : "";
}

console::FieldOf<WideData> WideAmount(int row, int col, double WideData::*m, const char* name) {
  return console::Amount(row, col, console::V(m, name), std::string(kAmount),
                         {.calculator = true, .check = NotNegative});
}

// Both screens are built on the first call and kept for the program's lifetime. The open screen
// lets PATGENER and PATCUOTR be edited; the closed one only shows them.
const console::ScreenOf<WideData>& WideScreen(bool income_open) {
  auto make = [](bool open) {
    console::ScreenOf<WideData> s{.routine = "F_PATRIDC"};
    console::GroupOf<WideData> g;
    if (open) {
      g.fields.push_back(WideAmount(8, 65, &WideData::PATGENER, "PATGENER"));
      g.fields.push_back(WideAmount(9, 65, &WideData::PATCUOTR, "PATCUOTR"));
    }
    g.fields.push_back(WideAmount(10, 65, &WideData::PATDIVIR, "PATDIVIR"));
    g.fields.push_back(WideAmount(11, 44, &WideData::BASAHORRO, "BASAHORRO"));
    g.fields.push_back(WideAmount(11, 65, &WideData::CUOAHORRO, "CUOAHORRO"));
    g.fields.push_back(WideAmount(13, 65, &WideData::CUOTAEXT, "CUOTAEXT"));
    g.fields.push_back(WideAmount(14, 65, &WideData::BASEEXT, "BASEEXT"));
    g.fields.push_back(WideAmount(15, 65, &WideData::BASENO, "BASENO"));
    g.fields.push_back(WideAmount(16, 65, &WideData::BASECEU, "BASECEU"));
    g.fields.push_back(WideAmount(17, 65, &WideData::BIENEXTR, "BIENEXTR"));
    g.fields.push_back(WideAmount(18, 65, &WideData::CUOTAEFE, "CUOTAEFE"));
    g.fields.push_back(WideAmount(20, 65, &WideData::BIENCAT, "BIENCAT"));
    g.fields.push_back(WideAmount(21, 65, &WideData::BIENVAL, "BIENVAL"));
    s.groups.push_back(std::move(g));
    s.recompute = [](Ui& ui, WideData& d) {
      ui.Say(5, 65, Cp850(d.state));
      // On the closed screen the two family amounts are not fields, so recompute shows them.
      if (!d.income_open) {
        ui.Say(8, 65, Pictured(kAmount, d.PATGENER));
        ui.Say(9, 65, Pictured(kAmount, d.PATCUOTR));
      }
      return true;
    };
    return s;
  };
  static const console::ScreenOf<WideData> open = make(true);
  static const console::ScreenOf<WideData> closed = make(false);
  return income_open ? open : closed;
}

std::string IncomeState(std::string_view ELEDECLAR) {
  if (ELEDECLAR == "0") return "SIN DATOS";
  if (ELEDECLAR == "I") return "INDIVIDUAL";
  if (ELEDECLAR == "C") return "CONJUNTA";
  if (ELEDECLAR == "S") return "SEPARADA";
  // Any other code, including a blank, shows as pending.
  return "PENDIENTE";
}

// F_PATRIDC for the declarant LISTA17 is positioned on.
void F_PATRIDC(Program& p) {
  store::Table& t = OfficeOf(p).LISTA17();
  const auto recno = static_cast<uint32_t>(p.session.family.MREGIS);
  store::Status st = t.GoTo(static_cast<uint32_t>(p.session.family.MREGISLIS));
  // ELEDECLAR and the family's two amounts are read from the family record before the table moves
  // to the declarant's record.
  const std::string eledeclar = st.ok() ? t.GetString(lista::ELEDECLAR) : " ";
  const double family_gener = t.GetNumber(lista::PATGENER);
  const double family_cuotr = t.GetNumber(lista::PATCUOTR);
  if (st.ok()) st = t.GoTo(recno);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  WideData d;
  d.state = IncomeState(eledeclar);
  // Only a code of "0" or blank makes the two family amounts editable; only then does write store
  // them.
  d.income_open = eledeclar == "0" || eledeclar == " ";
  // For "C", the two amounts come from the family record instead of the declarant's.
  d.PATGENER = eledeclar == "C" ? family_gener : t.GetNumber(lista::PATGENER);
  d.PATCUOTR = eledeclar == "C" ? family_cuotr : t.GetNumber(lista::PATCUOTR);
  d.PATDIVIR = t.GetNumber(lista::PATDIVIR);
  d.BASAHORRO = t.GetNumber(lista::BASAHORRO);
  d.CUOAHORRO = t.GetNumber(lista::CUOAHORRO);
  d.CUOTAEXT = t.GetNumber(lista::CUOTAEXT);
  d.BASEEXT = t.GetNumber(lista::BASEEXT);
  d.BASENO = t.GetNumber(lista::BASENO);
  d.BASECEU = t.GetNumber(lista::BASECEU);
  d.BIENEXTR = t.GetNumber(lista::BIENEXTR);
  d.CUOTAEFE = t.GetNumber(lista::CUOTAEFE);
  d.BIENCAT = t.GetNumber(lista::BIENCAT);
  d.BIENVAL = t.GetNumber(lista::BIENVAL);
  auto write = [&](Ui&) {
    // Repositions on the declarant first, since the MarkFamily call at the end leaves the table on
    // the family record.
    store::Status s = t.GoTo(recno);
    if (s.ok() && !store::RECLOCK(t, 0)) s = store::Status::Locked("registro del declarante");
    if (s.ok() && d.income_open) s = t.SetNumber(lista::PATGENER, d.PATGENER);
    if (s.ok() && d.income_open) s = t.SetNumber(lista::PATCUOTR, d.PATCUOTR);
    const std::pair<store::NumberField, double> fields[] = {
        {lista::PATDIVIR, d.PATDIVIR},   {lista::BASAHORRO, d.BASAHORRO},
        {lista::CUOAHORRO, d.CUOAHORRO}, {lista::CUOTAEXT, d.CUOTAEXT},
        {lista::BASEEXT, d.BASEEXT},     {lista::BASENO, d.BASENO},
        {lista::BASECEU, d.BASECEU},     {lista::BIENEXTR, d.BIENEXTR},
        {lista::CUOTAEFE, d.CUOTAEFE},   {lista::BIENCAT, d.BIENCAT},
        {lista::BIENVAL, d.BIENVAL}};
    for (const auto& [f, v] : fields)
      if (s.ok()) s = t.SetNumber(f, v);
    if (s.ok()) s = t.Flush();
    t.UnlockRecord();
    if (s.ok()) s = MarkFamily(p, false);
    if (!s.ok()) {
      entry::ShowStoreError(p, s);
      // A store error shows the error and sends the screen back for revision.
      return console::StoreResult::kRevise;
    }
    return console::StoreResult::kStored;
  };
  console::RunScreen(p.ui, WideScreen(d.income_open), d, Pass::kDisplay, write);
}

void RunClass(Program& p, const tax::WealthClass* cls) {
  Ui& ui = p.ui;
  entry::DeclarantPrompt prompt;
  prompt.MMENUVAL = p.session.family.MMENUDECLA;
  // With no class, the wide-data screen runs, and declarant '0' is not offered.
  if (cls == nullptr) std::erase(prompt.MMENUVAL, '0');
  ui.MMENSAJE = "/ [" + entry::F_DECLA(prompt.MMENUVAL) + "] Declarantes";
  while (true) {
    if (cls != nullptr) {
      DrawClass(p, *cls);
    } else {
      Header(p);
      entry::F_PANTA(p, "dc");
    }
    // The screen is saved after each redraw so the declarant prompt can restore it.
    prompt.MPANTAENTR = ui.SaveScreen(2, 0, 24, 79);
    entry::F_DECLARAN(p, "xx", prompt);
    if (p.session.family.MDECLAR == "-") break;
    // The first character of the declarant key is taken as a digit; for example, '2' gives
    // declarant 2.
    const int declarant = p.session.family.MDECLAR[0] - '0';
    ui.Clear(23, 1, 23, 78);
    if (cls != nullptr)
      RunList(p, *cls, declarant);
    else
      F_PATRIDC(p);
  }
  ui.MMENSAJE.clear();
}

}  // namespace

bool F_MOSTRAPA(Program& p) {
  tax::FamilySnapshot family;
  // If the family cannot be loaded, no markers are drawn, but the call still reports true.
  if (!entry::LoadSessionFamily(p, &family)) return true;
  const tax::ListaRecord* fam = family.FamilyRecord();
  const char MDECLAEXT = fam != nullptr ? fam->Char("DECLAEXT") : ' ';
  // Twenty-five entries, so the indices 1 to 24 can be used directly.
  std::vector<bool> flag(25, false);
  for (char d : p.session.family.MMENUDECLA) {
    if (d == '0' || d == ' ') continue;
    tax::Liquidation liq;
    tax::WealthValues values;
    // Works out each declarant's liquidation, skipping '0' and blanks, and flags every index from
    // 1 to 24 whose A_CLAVE is nonzero for any of them.
    tax::F_REDCALPA(family, std::string(1, d), MDECLAEXT, liq, values);
    for (int k = 1; k <= 24; ++k)
      if (liq.A_CLAVE[k] != 0) flag[static_cast<std::size_t>(k)] = true;
  }
  auto mark = [&flag](int k) { return flag[static_cast<std::size_t>(k)] ? "->" : "  "; };
  for (int k = 1; k <= 12; ++k) p.ui.Say(7 + k, 1, mark(k));
  p.ui.Say(8, 38, mark(24));
  // Indices 13 to 23 go to rows 9 to 19 of the right column; index 24 goes above them at row 8.
  for (int k = 13; k <= 23; ++k) p.ui.Say(k - 4, 38, mark(k));
  bool any = false;
  for (int k = 1; k <= 21; ++k) any = any || flag[static_cast<std::size_t>(k)];
  // Row 20 of the right column is marked when any index from 1 to 21 is flagged.
  p.ui.Say(20, 38, any ? "->" : "  ");
  return true;
}

void ENTRAPAT(Program& p) {
  Ui& ui = p.ui;
  // Sets the family's mark only when PATIMPRES is "0 "; a store error is shown, and the menu still
  // opens.
  if (store::Status st = MarkFamily(p, true); !st.ok()) entry::ShowStoreError(p, st);
  ui.MMENSAJE.clear();
  while (true) {
    Header(p);
    entry::F_PANTA(p, "p0");
    const std::string option = AskOption(p);
    if (option == "-") break;
    ui.MMENSAJE.clear();
    // AskOption accepts only "DC", "-" or a known class key, so ClassByShown does not return null
    // here.
    RunClass(p, option == "DC" ? nullptr : tax::ClassByShown(option));
  }
  ui.MMENSAJE.clear();
}

}  // namespace libratex::wealth
