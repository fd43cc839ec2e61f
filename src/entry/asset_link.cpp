/*
 * Runs the wealth-key step of an income element. F_PATRI reads a two-character key in a band on
 * row 5 and acts on it: a blank key unlinks the element, "." lists the key table, "+" hands over
 * to F_ASIGPATR to take over a free RENTA17 item, and any other key opens EditItem on the item's
 * parts and value. EditItem works on an ItemCopies scratch copy, which F_PATRI writes back into
 * the element only after a confirmed answer. Every window binds its hot keys ('+', '.', Ins, Esc)
 * just before its console::Read and releases them right after, so no binding leaks into the next
 * prompt.
 */
#include "entry/asset_link.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/picture.h"
#include "entry/family_select.h"
#include "store/fields.h"
#include "store/navigation.h"
#include "tax/wealth_classes.h"

namespace libratex::entry {
namespace {

using console::Binding;
using console::Cp850;
using console::Key;
using console::Pass;
using console::Ui;
namespace renta = store::renta;

// The answers of the key prompt, two characters each: no item, the key
// table, a free item, then the form 714 letters.
constexpr std::string_view kKeyOptions = "  . + A B C1C2D E F1F2G1G2G3G4H1H2I J K L M N O P Q DE";
// Picture of every wealth amount: the amount parts, the item's value and the recalled previous
// value.
constexpr std::string_view kValuePicture = "99,999,999.99";
// Free items shown per page in F_ASIGPATR; it is also the highest line number the line prompt
// accepts.
constexpr int kFreeLines = 10;

// Truncates or pads to exactly two characters, e.g. "A" gives "A ", "" gives "  " and "C1X" gives
// "C1", so keys compare slot for slot.
std::string Pad2(std::string v) {
  v.resize(2, ' ');
  return v;
}

// Steps through kKeyOptions two characters at a time, so an answer only matches a whole slot and
// never a pair that straddles two slots; e.g. "+" padded to "+ " matches the free-item slot.
bool IsKeyOption(std::string_view v) {
  const std::string k = Pad2(std::string(v));
  for (std::size_t i = 0; i + 2 <= kKeyOptions.size(); i += 2)
    if (kKeyOptions.substr(i, 2) == k) return true;
  return false;
}

// Formats `value` as a number through the given picture, e.g. "999" for the element number.
std::string Pictured(std::string_view picture, double value) {
  return console::Picture(picture, console::ValueKind::kNumber).FormatNumber(value);
}

// Esc inside the window: the form ends and the caller knows why.
console::HotKeyAction EscFlag(bool& escaped) {
  // The lambda holds `escaped` by reference, so the flag must outlive every Read during which Esc
  // stays bound; each caller releases Esc after its Read.
  return [&escaped](Ui& ui, std::string_view, int, std::string_view) {
    escaped = true;
    ui.EndRead();
  };
}

// The key and the start of the item's text in the band of the element.
void ShowKey(Ui& ui, const Element& e) {
  // Row 5 is cleared first so that a shorter key or text leaves no characters from the previous
  // one; the text is shown only when a key is set.
  ui.Clear(5, 15, 5, 78);
  const std::string shown = Pad2(tax::F_DEVUPA(e.MCLAVE));
  ui.Say(5, 15, shown);
  if (!Blank(e.MCLAVE)) ui.Say(5, 18, e.MTEXTO.substr(0, 60));
}

// The key table: the class lines of the wealth menu.
void KeyTable(Program& p) {
  // Opens a frame and lists up to twelve "p0" text lines on rows 9 to 20. The frame stays open;
  // F_PATRI closes it after its next key read (table_open).
  Ui& ui = p.ui;
  console::F_ABRECUAD(ui, 6, 1, 22, 78, " TABLA DE CLAVES DE PATRIMONIO ");
  store::Table& texto = OfficeOf(p).TEXTO();
  store::Status st = texto.Seek("p0");
  // The first four "p0" records after the seek are skipped and not listed.
  if (st.ok() && texto.Found()) st = texto.Skip(4);
  for (int row = 9; st.ok() && row <= 20 && !texto.Eof(); ++row) {
    // The listing stops at the first record of another key, even when rows are left.
    if (texto.GetString(store::rentexto::CLAVE) != "p0") break;
    // The first character of each text line is dropped.
    ui.Say(row, 2, texto.GetString(store::rentexto::TEXTO).substr(1, 76));
    st = texto.Skip(1);
  }
}

// The six help lines of the class from row 7, closed on row 13; returns
// the sixth (the blank entry line).
std::string ClassHelp(Program& p, std::string_view stored) {
  Ui& ui = p.ui;
  store::Table& texto = OfficeOf(p).TEXTO();
  const std::string code(tax::ClassTextsCode(stored));
  // Starts as 78 blanks, so a class with no help records returns a blank line; otherwise the last
  // line read is returned.
  std::string last(78, ' ');
  store::Status st = texto.Seek(code);
  if (st.ok() && texto.Found()) st = texto.Skip(1);
  for (int k = 0; st.ok() && texto.Found() && k < 6 && !texto.Eof(); ++k) {
    if (texto.GetString(store::rentexto::CLAVE) != code) break;
    last = texto.GetString(store::rentexto::TEXTO).substr(0, 78);
    ui.Say(7 + k, 1, last);
    st = texto.Skip(1);
  }
  // Bottom border of the help block: corners with 76 '\xC4' characters between them.
  ui.Say(13, 1, Cp850("└") + std::string(76, '\xC4') + Cp850("┘"));
  return last;
}

// The window of one wealth item: its parts on row 11 and its value.
// Returns the answer of the confirmation ("-" also for Esc); the copies
// are changed in place.
struct ItemCopies {
  // Scratch copy of the item being edited; F_PATRI fills it from the element and copies it back
  // only after a confirmed answer.
  std::string MCLAVEPATR;  // stored key
  std::string MTEXTOPATR;
  double MVALORPATR = 0;
  double MVALORANT = 0;
};

// Cuts the item's text into the parts of its class layout, reads one field per part on row 11 plus
// the value field, and on confirmation turns the amounts back into text and joins the parts into
// c.MTEXTOPATR.
std::string EditItem(Program& p, const Element& e, ItemCopies& c, bool& escaped) {
  Ui& ui = p.ui;
  const tax::WealthClass* cls = tax::ClassByStored(c.MCLAVEPATR);
  // The class found from the stored key decides the layout, the title, the heading and the help
  // lines of the window.
  const tax::ItemLayout& layout = tax::LayoutOf(cls->layout);
  console::F_ABRECUAD(
      ui, 4, 0, 24, 79,
      Cp850(" ELEMENTO : " + Pictured("999", e.MELEMENTO) + "/ " + std::string(cls->title) + " "));
  // Kept so that clearing the item can repaint row 11 with the blank entry line.
  const std::string MBORRAPATR = ClassHelp(p, c.MCLAVEPATR);
  if (!cls->heading.empty()) ui.Say(9, 8, Cp850(cls->heading));

  std::vector<std::string> parts = tax::CutItem(layout, c.MTEXTOPATR);
  // Runs parallel to `parts`; only the amount parts are parsed into numbers, the others stay 0.
  std::vector<double> amounts(parts.size(), 0.0);
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (layout.parts[i].amount) amounts[i] = tax::ItemAmount(parts[i]);

  std::vector<console::Field> form;
  for (std::size_t i = 0; i < layout.parts.size(); ++i) {
    const tax::ItemPart& part = layout.parts[i];
    if (part.amount) {
      // Amount parts are bound to `amounts`, not to `parts`, and go back into the text only after
      // confirmation (the loop after F_CORRECTO). Negative amounts are refused.
      form.push_back({11, part.col, Binding(amounts, i, "MC"), std::string(kValuePicture),
                      [](Ui& u) { return console::F_WHEN(u, console::kHelpAmount, ""); },
                      [](Ui& u) {
                        u.ReleaseKey('+');
                        const console::ActiveField* a = u.Active();
                        if (a != nullptr && a->Number() < 0)
                          return console::Refuse(u, Cp850("No admite importes negativos"));
                        return true;
                      }});
      continue;
    }
    // The first part gets the "blank clears" help when its layout gives none.
    const std::string help(i == 0 && part.link_help.empty() ? "Blanco borra." : part.link_help);
    form.push_back({11, part.col, Binding(parts, i, "MC"),
                    std::string(static_cast<std::size_t>(part.length), '!'),
                    [help](Ui& u) { return console::F_WHEN(u, console::kHelpText, Cp850(help)); },
                    [&, i, part](Ui& u) {
                      const console::ActiveField* a = u.Active();
                      const std::string v = a != nullptr ? a->Text() : "";
                      if (!tax::ItemPartAccepts(part, v))
                        return console::Refuse(
                            u, Cp850("Valor no admitido: " + std::string(part.link_help)));
                      // Clearing ends the read at once; no later field is visited, and the flow
                      // goes on to the confirmation as usual.
                      if (i == 0 && Blank(v)) {
                        // F_BORRAPAT: a blank key clears the item.
                        for (std::string& x : parts) x = std::string(x.size(), ' ');
                        for (double& x : amounts) x = 0;
                        c.MVALORPATR = 0;
                        ui.Say(11, 1, MBORRAPATR);
                        u.EndRead();
                      }
                      return true;
                    }});
  }
  // F_CALPAT: "+" the calculator, Ins the previous year's value; both keys
  // (and Esc, which the calculator gives back to F_ESCAPE) are ours again
  // afterwards.
  console::HotKeyAction calpat;
  // Ins opens the previous-value window; any other key bound to this action, i.e. '+', opens the
  // calculator. `calpat` refers to itself by reference, which holds because it lives until
  // EditItem returns.
  calpat = [&c, &calpat, &escaped](Ui& w, std::string_view, int, std::string_view) {
    if (w.LastKey() == console::key::kIns)
      RecallPreviousValue(w, c.MVALORANT);
    else
      console::F_CALCULA(w);
    w.SetKey('+', calpat);
    w.SetKey(console::key::kIns, calpat);
    w.SetKey(console::key::kEsc, EscFlag(escaped));
  };
  // The value field is bound straight to the copy's value, so Ins and the calculator change
  // c.MVALORPATR itself.
  form.push_back({11, tax::kItemValueCol, Binding(c.MVALORPATR, "MVALORPATR"),
                  std::string(kValuePicture),
                  [&calpat](Ui& u) {
                    // F_WHEPAT.
                    u.Clear(23, 1, 23, 78);
                    u.Say(23, 4, "(+) Calculadora / (Insert) Recupera Valor Ejerc. Anterior");
                    // '+' and Ins are bound only while the value field is active; its valid
                    // releases them again.
                    u.SetKey('+', calpat);
                    u.SetKey(console::key::kIns, calpat);
                    return true;
                  },
                  [](Ui& u) {
                    // F_VALPAT.
                    u.ReleaseKey('+');
                    u.ReleaseKey(console::key::kIns);
                    const console::ActiveField* a = u.Active();
                    if (a != nullptr && a->Number() < 0)
                      return console::Refuse(u, Cp850("No admite valores negativos"));
                    return true;
                  }});
  ui.SetKey(console::key::kEsc, EscFlag(escaped));
  ui.MPASA = Pass::kEdit;
  console::Read(ui, form, "F_PATRI");
  // Esc after the calculator is F_ESCAPE's: the display pass.
  if (ui.MPASA == Pass::kDisplay) escaped = true;
  // The pass is set back to editing so the element's own fields carry on.
  ui.MPASA = Pass::kEdit;
  // All three keys are released so that none of them stays bound into F_PATRI's key prompt.
  ui.ReleaseKey(console::key::kEsc);
  ui.ReleaseKey('+');
  ui.ReleaseKey(console::key::kIns);
  // On Esc there is no confirmation and the parts are not joined, so c.MTEXTOPATR keeps its text;
  // "-" tells F_PATRI to leave.
  if (escaped) {
    console::F_CIERCUAD(ui);
    return "-";
  }
  // The answer lands in ui.MOPCION: "+" makes F_PATRI ask for the key again, "-" leaves, any other
  // answer accepts.
  console::F_CORRECTO(ui, " +-");
  console::F_CIERCUAD(ui);
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (layout.parts[i].amount) parts[i] = tax::ItemAmountText(amounts[i]);
  // The old text is passed as well as the parts when they are joined.
  c.MTEXTOPATR = tax::JoinItem(layout, parts, c.MTEXTOPATR);
  return ui.MOPCION;
}

}  // namespace

// The active field is taken before the small window opens, since its own Read changes ui.Active();
// with no active field nothing happens.
void RecallPreviousValue(Ui& ui, double previous) {
  console::ActiveField* active = ui.Active();
  if (active == nullptr) return;
  console::F_ABRECUAD(ui, 5, 63, 10, 79, "VALOR ANTERIOR");
  double value = previous;
  bool escaped = false;
  // '+' in this window opens the calculator on the recalled value; it stays bound after this
  // returns, until calpat binds it again.
  ui.SetKey('+', console::CalculaAction());
  ui.SetKey(console::key::kEsc, EscFlag(escaped));
  std::vector<console::Field> form{
      {9, 65, Binding(value, "MVALORANT"), std::string(kValuePicture)}};
  console::Read(ui, form, "F_CALPAT");
  ui.ReleaseKey(console::key::kEsc);
  console::F_CIERCUAD(ui);
  // Only an accepted value is written into the field; with Esc the field keeps what it had.
  if (!escaped) active->SetNumber(value);
}

bool IsFreeItem(const store::Table& renta, int family, int declarant) {
  // Eof is tested first so that no field is read past the end; the family and declarant numbers
  // are compared as truncated ints.
  return !renta.Eof() && !renta.Deleted() &&
         static_cast<int>(renta.GetNumber(renta::RENTANUM)) == family &&
         static_cast<int>(renta.GetNumber(renta::DECLANUM)) == declarant &&
         Blank(renta.GetString(renta::APARTADO)) && !Blank(renta.GetString(renta::CLAVE)) &&
         !Blank(renta.GetString(renta::TEXTO));
}

store::Status ClaimFreeItem(Program& p, const SectionState& s, long recno, bool* free) {
  store::Table& renta = OfficeOf(p).RENTA17();
  *free = false;
  LIBRATEX_RETURN_IF_ERROR(renta.GoTo(static_cast<uint32_t>(recno)));
  // A record that cannot be locked returns a Locked status, and no second read is made.
  if (!store::RECLOCK(renta, 0)) return store::Status::Locked("patrimonio libre");
  // Read again under the lock: another station may have taken it meanwhile.
  LIBRATEX_RETURN_IF_ERROR(renta.GoTo(static_cast<uint32_t>(recno)));
  *free = IsFreeItem(renta, p.session.family.MNUMERO, s.MDECLAR);
  return store::Status::OK();
}

// Always returns true, whatever the outcome. It refuses an element that is already linked,
// collects the free items of the declarant, then pages through them until a line is taken or '-'
// is pressed.
bool F_ASIGPATR(Program& p, SectionState& s, Element& e) {
  Ui& ui = p.ui;
  store::Table& renta = OfficeOf(p).RENTA17();
  const int family = p.session.family.MNUMERO;
  // An element that already is a wealth item would lose it.
  if (s.MREGISELE != 0) {
    // If the element's record cannot be reached, the check is skipped and the listing goes on.
    store::Status st = renta.GoTo(static_cast<uint32_t>(s.MREGISELE));
    if (st.ok() && !Blank(renta.GetString(renta::CLAVE))) {
      console::Refuse(ui, Cp850("El elemento ya tiene patrimonio: déjelo sin clave antes"));
      ui.WaitKey();
      return true;
    }
  }
  struct Free {
    long recno;
    std::string text;
    double value;
  };
  std::vector<Free> items;
  // Family key, declarant and two blanks; the walk stops at the first key without this prefix, and
  // IsFreeItem still filters each record inside it.
  const std::string scope = store::FamilyKey(family) + std::to_string(s.MDECLAR) + "  ";
  store::Status st = renta.Seek(scope);
  while (st.ok() && renta.Found() && !renta.Eof() && renta.CurrentKey().starts_with(scope)) {
    if (IsFreeItem(renta, family, s.MDECLAR))
      items.push_back({static_cast<long>(renta.RecNo()), renta.GetString(renta::TEXTO),
                       renta.GetNumber(renta::VALOR())});
    st = renta.Skip(1);
  }
  // A store error ends the step before any window is opened.
  if (!st.ok()) {
    ShowStoreError(p, st);
    return true;
  }
  ui.Clear(23, 1, 23, 78);
  console::F_ABRECUAD(
      ui, 4, 0, 22, 79,
      " ELEMENTO : " + Pictured("999", e.MELEMENTO) + "/ ASIGNACION DE PATRIMONIO LIBRE ");
  ui.Say(8, 1, Cp850("Línea  Descripción                                                Valor"));
  // Each message is shown once on the prompt row and then cleared, so it never repeats on the next
  // page.
  std::string message = items.empty() ? Cp850("¡ NO HAY LIBRES !") : "";
  // Index of the first item on the page shown.
  std::size_t top = 0;
  while (true) {
    ui.Clear(9, 1, 19, 78);
    for (std::size_t k = 0; k < static_cast<std::size_t>(kFreeLines) && top + k < items.size();
         ++k) {
      const Free& f = items[top + k];
      const int row = 9 + static_cast<int>(k);
      ui.Say(row, 1, Pictured("99", static_cast<double>(k + 1)));
      ui.Say(row, 7, f.text.substr(0, 60));
      ui.Say(row, 67, Pictured("9,999,999.99", f.value));
    }
    ui.SetConfirm(false);
    // '-' and '.' end the read through the menu action; the answer that comes back in `line` is
    // then compared with kAnswerLeave and kAnswerSearch.
    ui.SetKey('-', console::SetMenuAction());
    ui.SetKey('.', console::SetMenuAction());
    ui.Warn();
    ui.Clear(21, 1, 21, 78);
    ui.Say(21, 4, Cp850("¿ LINEA ?         (.) Buscar /(-) Salir ") + message);
    message.clear();
    double line = 0;
    std::vector<console::Field> form{{21, 17, Binding(line, "MLINEA"), "99", {}, [](Ui& u) {
                                        const console::ActiveField* a = u.Active();
                                        const double v = a ? a->Number() : 0;
                                        // Line numbers outside 1 to kFreeLines only warn and keep
                                        // the prompt open.
                                        if (v >= 1 && v <= kFreeLines) return true;
                                        u.Warn();
                                        return false;
                                      }}};
    console::Read(ui, form, "F_ASIGPATR");
    ui.ReleaseKey('-');
    ui.ReleaseKey('.');
    ui.RestoreConfirm();
    const int answer = static_cast<int>(line);
    if (answer == console::kAnswerLeave) break;
    if (answer == console::kAnswerSearch) {
      // Pages forward and wraps past the end; e.g. with 23 items, top goes 0, 10, 20, then 30 ≥ 23
      // gives 0.
      top += kFreeLines;
      if (top >= items.size()) top = 0;
      continue;
    }
    const std::size_t chosen = top + static_cast<std::size_t>(answer - 1);
    if (answer < 1 || chosen >= items.size()) {
      message = Cp850("¡ NO VALIDO !");
      continue;
    }
    // Read it again: another station may have linked it since the list.
    st = renta.GoTo(static_cast<uint32_t>(items[chosen].recno));
    if (!st.ok() || !IsFreeItem(renta, family, s.MDECLAR)) {
      message = Cp850("¡ NO VALIDO !");
      continue;
    }
    // The item goes into the element only; MREGISPATR keeps its record number so that storing the
    // element can link it.
    e.MCLAVE = renta.GetString(renta::CLAVE);
    e.MTEXTO = renta.GetString(renta::TEXTO);
    e.MVALOR = renta.GetNumber(renta::VALOR());
    e.MVALORANT = renta.GetNumber(renta::VALORANT);
    e.MTEXTOPATR = e.MTEXTO;
    e.MREGISPATR = items[chosen].recno;
    e.A_TEXTOELE = CutText(*s.screen->section, e.MTEXTO);
    break;
  }
  // The window is closed on both ways out: leaving with '-' and taking an item.
  console::F_CIERCUAD(ui);
  return true;
}

bool F_PATRI(Program& p, SectionState& s, Element& e, Pass pass) {
  Ui& ui = p.ui;
  // Outside the edit pass, or when MELIMINA is not '-', the key is only shown.
  if (pass == Pass::kDisplay || e.MELIMINA != '-') {
    // A linked element with no item text yet takes its own text as the item's text.
    if (!Blank(e.MCLAVE) && e.MTEXTOPATR.empty()) e.MTEXTOPATR = e.MTEXTO;
    ShowKey(ui, e);
    return true;
  }
  // The band is saved here and restored on every way out of the loop below.
  const console::ScreenImage band = ui.SaveScreen(4, 0, 6, 79);
  if (ui.colour()) ui.SetColour(console::kColourFrame);
  ui.Box(4, 0, 6, 79, ui.MMARCO + " ");
  if (ui.colour()) ui.SetColour(console::kColourNormal);
  ui.Say(5, 1, " PATRIMONIO : ");
  std::string key = Pad2(tax::F_DEVUPA(e.MCLAVE));
  // Reset to "**" after a free item is taken, so the copies are reloaded from the element that
  // F_ASIGPATR may have changed.
  std::string MCLAVEANT = "**";
  ItemCopies copies;
  // The key table frame stays on screen during the next key read and is closed only after that
  // read.
  bool table_open = false;
  bool escaped = false;
  while (true) {
    ui.SetConfirm(false);
    ui.SetKey('+', console::SetMenuAction());
    ui.SetKey('.', console::SetMenuAction());
    ui.SetKey(console::key::kEsc, EscFlag(escaped));
    ui.Warn();
    std::vector<console::Field> form{
        {5, 15, Binding(key, "MCLAVEPATR"), "!!",
         [](Ui& u) {
           return console::F_WHEN(
               u, console::kHelpText,
               Cp850("[  ] Sin Patrimonio /[. ] Busca Tabla /[+ ] Asignación Patrimonio Libre"));
         },
         [](Ui& u) {
           const console::ActiveField* a = u.Active();
           if (a != nullptr && IsKeyOption(a->Text())) return true;
           return console::Refuse(u, Cp850("Clave de patrimonio no válida: [. ] Busca Tabla"));
         }}};
    console::Read(ui, form, "F_PATRI");
    ui.ReleaseKey('+');
    ui.ReleaseKey('.');
    ui.ReleaseKey(console::key::kEsc);
    ui.RestoreConfirm();
    if (table_open) {
      console::F_CIERCUAD(ui);
      table_open = false;
    }
    if (escaped) break;
    key = Pad2(key);
    if (key == "  ") {
      e.MCLAVE = "  ";
      e.MTEXTOPATR.clear();
      e.MREGISPATR = 0;
      break;
    }
    // After the table the prompt shows a blank key again.
    if (key == ". ") {
      KeyTable(p);
      table_open = true;
      key = "  ";
      continue;
    }
    if (key == "+ ") {
      F_ASIGPATR(p, s, e);
      key = Pad2(tax::F_DEVUPA(e.MCLAVE));
      MCLAVEANT = "**";
      continue;
    }
    // Copies are reloaded only when the key changes; e.g. after editing key A and answering "+",
    // typing A again keeps the edits, while B reloads them from the element.
    const std::string stored = tax::F_ADAPPA(key);
    if (stored != MCLAVEANT) {
      copies.MVALORPATR = e.MVALOR;
      copies.MTEXTOPATR = e.MTEXTO;
      MCLAVEANT = stored;
    }
    copies.MCLAVEPATR = stored;
    // The previous year's value is always taken from the element, whatever the key.
    copies.MVALORANT = e.MVALORANT;
    bool item_escaped = false;
    const std::string answer = EditItem(p, e, copies, item_escaped);
    if (item_escaped) {
      escaped = true;
      break;
    }
    if (answer == "+") continue;
    if (answer == "-") break;
    // A blank item text unlinks the element; any other text replaces the element's key, text and
    // value, and the element's text is cut again.
    if (Blank(copies.MTEXTOPATR)) {
      // The item was cleared: the element is no wealth item any more.
      e.MCLAVE = "  ";
      e.MTEXTOPATR.clear();
      e.MREGISPATR = 0;
    } else {
      e.MCLAVE = stored;
      e.MTEXTO = copies.MTEXTOPATR;
      e.MVALOR = copies.MVALORPATR;
      e.MTEXTOPATR = e.MTEXTO;
      e.A_TEXTOELE = CutText(*s.screen->section, e.MTEXTO);
    }
    break;
  }
  ui.RestoreScreen(band);
  ShowKey(ui, e);
  // With Esc the pass turns to display and false tells the caller that the element was left.
  if (escaped) ui.MPASA = Pass::kDisplay;
  return !escaped;
}

}  // namespace libratex::entry
