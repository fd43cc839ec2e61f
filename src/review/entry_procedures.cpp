/*
 * Runs two reviews of the session family's return: ENTRAVIS for income and ENTVISPA for wealth.
 * Each first checks the family record's state field; if the return is not finished, it shows a
 * row-23 message, waits for a key and returns. Otherwise it computes the finishing on the loaded
 * snapshot and stores nothing. A declarant loop built on ChooseDeclarant passes each chosen result
 * to ReviewReturn or ReviewWealthReturn. These redraw a page index, read a code through AskPage,
 * and either show the rendered pages or print them to a station file; "+" switches between screen
 * and printer, and "-" goes back one level.
 */
#include "review/entry_procedures.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/keys.h"
#include "console/printer.h"
#include "entry/family_select.h"
#include "entry/output.h"
#include "review/pages.h"
#include "review/screen_output.h"
#include "review/wealth_pages.h"
#include "store/settings.h"
#include "tax/snapshot_loader.h"

namespace libratex::review {
namespace {

using console::Cp850;
using console::Ui;
using entry::Program;

// The page index: the entries of the index lines, where the liquidation's
// marks "->" go.
struct IndexEntry {
  // The code is the two characters the page prompt returns, so one-digit pages carry a trailing
  // space; "->" goes at row/col and the title three columns further right.
  std::string_view code;
  int row;
  int col;
};
// Pages 2 and 17 have no entry. The left column uses rows 10 to 20 at column 1, and the right
// column rows 11 to 20 at column 38, with "L " last at row 20.
constexpr IndexEntry kIndex[] = {
    {"1 ", 10, 1},  {"3 ", 12, 1},  {"4 ", 13, 1},  {"5 ", 14, 1},  {"6 ", 15, 1},
    {"7 ", 16, 1},  {"8 ", 17, 1},  {"9 ", 18, 1},  {"10", 19, 1},  {"11", 20, 1},
    {"12", 11, 38}, {"13", 12, 38}, {"14", 13, 38}, {"15", 14, 38}, {"16", 15, 38},
    {"18", 16, 38}, {"19", 17, 38}, {"20", 18, 38}, {"21", 19, 38}, {"L ", 20, 38},
};

// Warns, blanks row 23 and writes the text from column 4, cut to 75 characters so it stays inside
// the cleared span.
void Message(Program& p, std::string_view text) {
  Ui& ui = p.ui;
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, text.substr(0, 75));
}

// Page "L " takes its page declaration from "L1" but shows its own title. A code like "3 " loses
// its trailing space, giving "3.- " plus the title, cut to 33 characters. "L " is always marked,
// "1 " never, and every other page only when PageHasData finds data in the liquidation.
void DrawIndex(Program& p, const tax::Liquidation& liq, bool printer, const std::string& heading) {
  Ui& ui = p.ui;
  ui.Clear(3, 1, 23, 78);
  ui.Say(0, 1,
         Cp850(printer ? " 1.5.- VISUALIZAR RENTA POR IMPRESORA "
                       : " 1.5.- VISUALIZAR RENTA POR PANTALLA  "));
  entry::ShowFamilyHeader(p);
  ui.Say(3, 4, heading.substr(0, 74));
  ui.Say(8, 4, Cp850("PAGINAS DE LA DECLARACION DE RENTA"));
  for (const IndexEntry& e : kIndex) {
    const page::PageDecl* decl = e.code == "L " ? FindIncomePage("L1") : FindIncomePage(e.code);
    std::string title = e.code == "L " ? "LIQUIDACION RESUMIDA" : std::string(decl->title);
    std::string code(e.code);
    if (code[1] == ' ') code.pop_back();
    ui.Say(e.row, e.col + 3, (code + ".- " + title).substr(0, 33));
    const bool marked = e.code == "L " || (e.code != "1 " && PageHasData(e.code, liq));
    if (marked) ui.Say(e.row, e.col, "->");
  }
}

// The page prompt: a code of the menu, "+" or "-".
std::string AskPage(Program& p, bool printer, std::string_view menu) {
  // The field starts as two spaces and the returned code keeps that width, so typed page codes
  // come back padded, as kIndex writes them.
  Ui& ui = p.ui;
  std::string code = "  ";
  ui.Clear(23, 1, 23, 78);
  ui.Say(
      23, 4,
      Cp850("¿ PAGINA ?    [  ]  [- ] Salir ") +
          Cp850(printer ? "/ [+ ] Por Pantalla / [00] Todas con \"->\"" : "/ [+ ] Por Impresora"));
  // Both keys are bound only for this read and released right after it, together with the confirm
  // setting, so the bindings do not carry over to later prompts.
  ui.SetKey('-', console::SetMenuAction());
  ui.SetKey('+', console::SetMenuAction());
  ui.SetConfirm(false);
  std::vector<console::Field> form{
      {23, 19, console::Binding(code, "MPAGINA"), "!!", {}, [menu](Ui& u) {
         // The menu is read in two-character steps, and only a code equal to one step is accepted.
         // A missing active field or an unmatched code gives a warning, and the read keeps
         // waiting.
         const console::ActiveField* a = u.Active();
         if (a != nullptr) {
           const std::string t = a->Text();
           for (std::size_t i = 0; i + 1 < menu.size(); i += 2)
             if (menu.substr(i, 2) == t) return true;
         }
         u.Warn();
         return false;
       }}};
  console::Read(ui, form, "ENTRAVIS");
  ui.ReleaseKey('-');
  ui.ReleaseKey('+');
  ui.RestoreConfirm();
  // Only the first character is checked, so a field holding "-" or "+" in either form comes back
  // as the bare one-character string the callers compare against.
  if (code.starts_with("-")) return "-";
  if (code.starts_with("+")) return "+";
  return code;
}

// For example "16" gives "PAGINA 16", the text the status line shows; a one-digit code keeps its
// padding, so "4 " gives "PAGINA 4 ".
std::string RunName(std::string_view typed) {
  if (typed == "00") return "TODAS LAS PAGINAS";
  if (typed == "L ") return "LIQUIDACION RESUMIDA";
  return "PAGINA " + std::string(typed);
}

// The review of one computed return, until the user leaves the page prompt.
void ReviewReturn(Program& p, const tax::FamilySnapshot& family, const tax::DeclarationResult& d) {
  Ui& ui = p.ui;
  // The index marks, the data check and the run expansion all read this flagged liquidation rather
  // than d.liq itself.
  const tax::Liquidation liq = WithReviewFlags(d.liq);
  const std::string heading = IncomeHeading(family, d);
  // The module names of page 6, as the activity screens read them.
  entry::ActivityReference activities;
  // A failed read is reported but does not stop the review; the pages are rendered with whatever
  // the reference holds.
  const store::Status read =
      entry::ReadActivityReference(entry::OfficeOf(p).RENTABLA(), &activities);
  if (!read.ok()) entry::ShowStoreError(p, read);
  // Each return starts on screen; "+" flips the mode and redraws the index with the other title
  // and menu.
  bool printer = false;
  while (true) {
    DrawIndex(p, liq, printer, heading);
    const std::string typed = AskPage(p, printer, printer ? kPrinterPageMenu : kScreenPageMenu);
    if (typed == "-") return;
    if (typed == "+") {
      printer = !printer;
      continue;
    }
    // "1 ", "L " and "00" skip the data check, so the identification page, the summary and the
    // all-pages run can always be asked for.
    if (typed != "1 " && typed != "L " && typed != "00" && !PageHasData(typed, liq)) {
      Message(p, Cp850("¡ PAGINA SIN DATOS !. Pulse una tecla ..."));
      ui.WaitKey();
      continue;
    }
    // PagesOfRun turns the typed code into the list of pages to render, and the whole list is
    // shown, or printed to the VISRENTA station file.
    const std::vector<std::string> codes = PagesOfRun(typed, liq);
    const std::vector<page::PrintedPage> pages = RenderIncomeRun(family, d, codes, &activities);
    if (!printer) {
      ShowPagesOnScreen(p, pages, "VISUALIZANDO " + RunName(typed) + "  / [Fin] FINALIZA");
    } else {
      Message(p, "IMPRIMIENDO " + RunName(typed));
      PrintPages(p, pages, "VISRENTA");
    }
  }
}

// One round of a review's declarant choice: the family's declarants, with
// two columns of what `state` says of each under `heading`, and the
// declarant prompt.  The digit chosen, or -1 when the user leaves.
int ChooseDeclarant(
    entry::Program& p, const tax::FamilySnapshot& family, const std::string& digits,
    std::string_view title, std::string_view heading,
    const std::function<std::array<std::string, 2>(const tax::ListaRecord&)>& state) {
  Ui& ui = p.ui;
  ui.RestoreScreen(ui.MPANTAMENU);
  ui.Say(0, 1, Cp850(title));
  entry::ShowFamilyHeader(p);
  ui.Say(5, 4, "DECLARANTE");
  ui.Say(5, 47, std::string(heading));
  // Lines run from row 7 to row 21 at most, so only fifteen declarants are listed. A digit with no
  // declarant is skipped without using up a row.
  int row = 7;
  for (char c : digits) {
    const tax::ListaRecord* r = family.Declarant(c - '0');
    if (r == nullptr) continue;
    ui.Say(row, 4, std::string(1, c) + ".- " + r->Text("DECLANOM").substr(0, 35));
    const std::array<std::string, 2> columns = state(*r);
    ui.Say(row, 47, columns[0]);
    ui.Say(row, 62, columns[1]);
    if (++row > 21) break;
  }
  entry::DeclarantPrompt prompt;
  prompt.MMENUVAL = digits;
  // The prompt gets rows 2 to 24 as they stand and the menu digits. MMENSAJE holds the digit hint
  // only while F_DECLARAN runs.
  prompt.MPANTAENTR = ui.SaveScreen(2, 0, 24, 79);
  ui.MMENSAJE = "/ [" + entry::F_DECLA(digits) + "] Declarantes";
  entry::F_DECLARAN(p, "xx", prompt);
  ui.MMENSAJE.clear();
  const std::string chosen = p.session.family.MDECLAR;
  // An empty choice or "-" means leave. Otherwise the first character is taken as a digit, so "1"
  // gives 1.
  if (chosen.empty() || chosen == "-") return -1;
  return chosen[0] - '0';
}

}  // namespace

void ENTRAVIS(entry::Program& p) {
  Ui& ui = p.ui;
  tax::FamilySnapshot family;
  if (!entry::LoadSessionFamily(p, &family)) return;
  const tax::ListaRecord* fam = family.FamilyRecord();
  // A missing family record reads as ' ', so it is refused as unfinished. Only 'I', 'S' and 'C' go
  // on, and '0' gets its own message.
  const char state = fam != nullptr ? fam->Char("ELEDECLAR") : ' ';
  if (state != 'I' && state != 'S' && state != 'C') {
    Message(p, Cp850(state == '0' ? " ¡ RENTA SIN ACTIVAR !      " : " ¡ RENTA INACABADA !"));
    ui.WaitKey();
    return;
  }
  ui.RestoreScreen(ui.MPANTAMENU);
  entry::ShowFamilyHeader(p);
  // The message is presented before the computation so it is on screen while the computation runs.
  Message(p, "CALCULANDO . . .");
  ui.Present();
  // The review shows what the finishing computes, on a copy: nothing is stored.
  const tax::FinishResult result = tax::ReviewIncomeTax(family);
  // For 'C' every joint declaration is reviewed in turn, with no declarant choice, and the
  // procedure then ends.
  if (state == 'C') {
    for (const tax::DeclarationResult& d : result.declarations)
      if (d.joint) ReviewReturn(p, family, d);
    return;
  }
  std::string digits = p.session.family.MMENUDECLA;
  // A leading "0" is dropped from the offered digits, so "012" offers declarants 1 and 2 only.
  if (digits.starts_with("0")) digits.erase(0, 1);
  while (true) {
    const int n =
        ChooseDeclarant(p, family, digits, " 1.5.- VISUALIZAR RENTA POR PANTALLA  ",
                        "CLASE          IMPRESION", [](const tax::ListaRecord& r) {
                          return std::array<std::string, 2>{
                              r.Char("TIPDECLAR") == 'S' ? "SIMPLIFICADA" : "ORDINARIA   ",
                              r.Text("RENIMPRES").starts_with("+") ? "IMPRESA  " : "PENDIENTE"};
                        });
    if (n < 0) return;
    // Only individual declarations are reviewed here, each one whose DECLANUM matches the chosen
    // digit; after that the choice comes back.
    for (const tax::DeclarationResult& d : result.declarations)
      if (!d.joint && d.DECLANUM == n) ReviewReturn(p, family, d);
  }
}

namespace {

// The sheets of a wealth run, one screen each: a screen whose key goes on
// in the next says so while it waits; End stops the run.
void ShowWealthSheets(Program& p, const std::vector<page::PrintedPage>& sheets,
                      const std::string& status) {
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // The last sheet never shows the continuation text; any other sheet shows it only when the
    // next sheet starts a continuation.
    const bool continues = i + 1 < sheets.size() && StartsContinuation(sheets[i + 1]);
    ShowPagesOnScreen(p, {sheets[i]}, continues ? Cp850("Continua esta clave ...") : status);
    if (p.ui.LastKey() == console::key::kEnd) return;
  }
}

// The wealth review of one declarant's return, until the user leaves the
// page prompt.
void ReviewWealthReturn(Program& p, const tax::FamilySnapshot& family,
                        const tax::WealthDeclarantResult& d) {
  Ui& ui = p.ui;
  const std::string heading = WealthHeading(family, d.DECLANUM);
  bool printer = false;
  // Entry 0 is empty so that a page number indexes its title directly.
  static const char* kTitles[] = {"",
                                  "IDENTIFICACION",
                                  "INMUEBLES",
                                  "ACTIVIDADES Y VIVIENDA",
                                  "DEPOSITOS Y VALORES",
                                  "ACCIONES E INSTITUCIONES",
                                  "PARTICIPACIONES Y SEGUROS",
                                  "JOYAS, ARTE Y DERECHOS",
                                  "OTROS BIENES Y DEUDAS",
                                  "RESUMEN",
                                  "LIQUIDACION"};
  while (true) {
    ui.Clear(3, 1, 23, 78);
    ui.Say(0, 1,
           Cp850(printer ? " 1.6.- VISUALIZAR PATRIMONIO POR IMPRESORA "
                         : " 1.6.- VISUALIZAR PATRIMONIO POR PANTALLA  "));
    entry::ShowFamilyHeader(p);
    ui.Say(3, 4, heading.substr(0, 74));
    ui.Say(8, 4, Cp850("PAGINAS DE LA DECLARACION DE PATRIMONIO"));
    for (int n = 1; n <= 10; ++n) {
      // Pages 1 to 5 go in column 1 and pages 6 to 10 in column 38, both on rows 13 to 17. For
      // example, page 7 gives row 14, column 38.
      const int row = n <= 5 ? 12 + n : 7 + n;
      const int col = n <= 5 ? 1 : 38;
      ui.Say(row, col + 3, (std::to_string(n) + ".- " + kTitles[n]).substr(0, 33));
      if (n != 1 && WealthPageHasData(d, n)) ui.Say(row, col, "->");
    }
    const std::string typed = AskPage(p, printer, printer ? kWealthPrinterMenu : kWealthScreenMenu);
    if (typed == "-") return;
    if (typed == "+") {
      printer = !printer;
      continue;
    }
    int n = 0;
    // Only the digits are kept, so "9 " gives 9, "10" gives 10 and "00" gives 0, which skips the
    // data check.
    for (char c : typed)
      if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    if (typed != "00" && !WealthPageHasData(d, n)) {
      Message(p, Cp850("¡ PAGINA SIN DATOS !. Pulse una tecla ..."));
      ui.WaitKey();
      continue;
    }
    const std::string name = typed == "00"   ? "TODAS LAS PAGINAS"
                             : typed == "9 " ? "PAGINA RESUMEN"
                                             : "PAGINA " + typed;
    if (!printer) {
      // Screen and paper runs are rendered with different sheet heights. Printed sheets go to the
      // VISPATRI station file.
      ShowWealthSheets(p, RenderWealthRun(family, d, typed, kWealthScreenRows),
                       "VISUALIZANDO " + name + "  / [Fin] FINALIZA");
    } else {
      Message(p, "IMPRIMIENDO " + name);
      PrintPages(p, RenderWealthRun(family, d, typed, kWealthPaperRows), "VISPATRI");
    }
  }
}

}  // namespace

void ENTVISPA(entry::Program& p) {
  Ui& ui = p.ui;
  tax::FamilySnapshot family;
  if (!entry::LoadSessionFamily(p, &family)) return;
  const tax::ListaRecord* fam = family.FamilyRecord();
  // Only the first two characters count. A missing record reads as two spaces, which is refused as
  // unfinished, and "0 " is refused as not activated.
  const std::string state = fam != nullptr ? fam->Text("PATIMPRES").substr(0, 2) : "  ";
  if (state.starts_with("0") || state == "  " || state.empty()) {
    Message(p, Cp850(state.starts_with("0") ? " ¡ PATRIMONIO SIN ACTIVAR ! "
                                            : " ¡ PATRIMONIO INACABADO !"));
    ui.WaitKey();
    return;
  }
  ui.RestoreScreen(ui.MPANTAMENU);
  entry::ShowFamilyHeader(p);
  Message(p, "CALCULANDO . . .");
  ui.Present();
  // What the wealth finishing computes, on a copy: nothing is stored.
  const tax::FinishResult income = tax::FinishIncomeTax(family);
  const tax::WealthFinishResult wealth = tax::FinishWealthTax(family, income);
  std::string digits = p.session.family.MMENUDECLA;
  if (digits.starts_with("0")) digits.erase(0, 1);
  while (true) {
    const int n =
        ChooseDeclarant(p, family, digits, " 1.6.- VISUALIZAR PATRIMONIO POR PANTALLA  ",
                        "OBLIGACION     IMPRESION", [](const tax::ListaRecord& r) {
                          return std::array<std::string, 2>{
                              r.Char("PATOBLIG") == '+' ? "SI" : "NO",
                              r.Text("PATIMPRES").starts_with("+") ? "IMPRESA  " : "PENDIENTE"};
                        });
    if (n < 0) return;
    // Each wealth result whose DECLANUM matches the chosen digit is reviewed; the declarant choice
    // then comes back until it returns -1.
    for (const tax::WealthDeclarantResult& d : wealth.declarants)
      if (d.DECLANUM == n) ReviewWealthReturn(p, family, d);
  }
}

}  // namespace libratex::review
