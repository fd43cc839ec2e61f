// ENTESTAD: the declarant prompt with its screen/printer toggle, the two
// years computed, and the page on the screen a screenful at a time, on the
// printer, or in the station's own file for the viewer.
#include <memory>
#include <string>
#include <vector>

#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/keys.h"
#include "entry/family_select.h"
#include "reports/carry_over.h"
#include "reports/entry_procedures.h"
#include "reports/statistics.h"
#include "review/screen_output.h"
#include "store/settings.h"

namespace libratex::reports {
namespace {

using console::Cp850;
using console::Ui;
using entry::Program;

void Tell(Program& p, std::string_view cp850) {
  Ui& ui = p.ui;
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, std::string(cp850).substr(0, 75));
}

void ShowTitle(Program& p, bool printer) {
  Ui& ui = p.ui;
  ui.RestoreScreen(ui.MPANTAMENU);
  ui.Say(0, 1,
         Cp850(printer ? " 1.7.- VISUALIZAR ESTADISTICA POR IMPRESORA "
                       : " 1.7.- VISUALIZAR ESTADISTICA POR PANTALLA  "));
  entry::ShowFamilyHeader(p);
}

// The declarant prompt, where "+" turns the output between the screen and
// the printer.  A digit of `digits`, '+', or '-' when the user left.
char AskDeclarant(Program& p, const std::string& digits, bool printer) {
  Ui& ui = p.ui;
  entry::DeclarantPrompt prompt;
  prompt.MMENUVAL = digits;
  prompt.MPANTAENTR = ui.SaveScreen(2, 0, 24, 79);
  const std::string accepted = ".-+" + digits;
  bool table_open = false;
  while (true) {
    std::string answer = " ";
    ui.Warn();
    ui.SetConfirm(false);
    ui.Clear(23, 1, 23, 78);
    ui.Say(23, 4, Cp850("¿DECLARANTE?  [ ]  [.] Buscar /[-] Salir "));
    ui.Say(23, 45, Cp850(printer ? "/ [+ ] Por Pantalla " : "/ [+ ] Por Impresora"));
    std::vector<console::Field> form;
    form.push_back({23, 19, console::Binding(answer, "MDECLAR"), "!", {}, [accepted](Ui& u) {
                      const console::ActiveField* a = u.Active();
                      const std::string v = a ? a->Text() : " ";
                      if (v != " " && accepted.find(v) != std::string::npos) return true;
                      u.Warn();
                      return false;
                    }});
    console::Read(ui, form, "F_OPCESTAD");
    ui.RestoreConfirm();
    if (table_open) {
      console::F_CIERCUAD(ui);
      table_open = false;
    }
    if (answer == ".") {
      entry::F_LOCADECL(p, "xx", prompt);
      table_open = true;
      continue;
    }
    return answer[0];
  }
}

// The page a screenful at a time; End stops.
void ShowOnScreen(Program& p, const std::string& heading, const page::Canvas& canvas) {
  Ui& ui = p.ui;
  for (const Screenful& s : StatisticsScreenfuls()) {
    ui.Clear(1, 1, 22, 78);
    ui.Say(1, 4, heading.substr(0, 74));
    int row = s.top;
    for (int r : s.rows) ui.Say(row++, 1, canvas.Row(r).substr(1, 78));
    Tell(p, "VISUALIZANDO ESTADISTICA  / [Fin] Finaliza");
    if (ui.WaitKey() == console::key::kEnd) return;
  }
}

// The two years' figures of declarant `digit`; false when last year's
// records could not be read (the message was shown).
bool Figures(Program& p, const tax::FamilySnapshot& family, LastYearElements* last_year, int digit,
             tax::Liquidation* last, tax::Liquidation* now) {
  *last = tax::Liquidation();
  if (last_year != nullptr) {
    std::vector<tax::ElementRecord> elements;
    const store::Status st = last_year->Load(family.RENTANUM, &elements);
    if (!st.ok()) {
      entry::ShowStoreError(p, st);
      return false;
    }
    *last = StatisticsFigures(WithElements(family, std::move(elements)), digit);
  } else {
    DeriveStatisticsSlots(*last);
  }
  *now = StatisticsFigures(family, digit);
  return true;
}

}  // namespace

void ENTESTAD(Program& p) {
  Ui& ui = p.ui;
  tax::FamilySnapshot family;
  if (!entry::LoadSessionFamily(p, &family)) return;
  std::vector<std::string> lines;
  store::Status st = ReadStatisticsTemplate(entry::OfficeOf(p).TEXTO(), &lines);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  // Last year's table is optional: without it last year's figures are
  // zeros.  One that is there but cannot be read is named, and the
  // statistics are not shown rather than shown against zeros.
  std::unique_ptr<LastYearElements> last_year;
  st = LastYearElements::Open(store::Env::Default(),
                              LastYearDir(p.office_dir, p.settings.Get(store::setting::MMEMDIRANT)),
                              &last_year);
  if (!st.ok() && !st.IsNotFound()) {
    entry::ShowStoreError(p, st);
    return;
  }
  std::string digits = p.session.family.MMENUDECLA;
  if (digits.starts_with("0")) digits.erase(0, 1);
  bool printer = false;
  while (true) {
    ShowTitle(p, printer);
    const char answer = AskDeclarant(p, digits, printer);
    if (answer == '-') return;
    if (answer == '+') {
      printer = !printer;
      continue;
    }
    const int digit = answer - '0';
    const std::string heading = StatisticsHeading(family, digit);
    Tell(p, "CALCULANDO . . .");
    ui.Present();
    tax::Liquidation last, now;
    if (!Figures(p, family, last_year.get(), digit, &last, &now)) continue;
    const page::PageDecl decl = StatisticsPage(lines, last);
    page::ReturnView view;
    view.family = &family;
    view.declarant = family.Declarant(digit);
    view.liq = &now;
    page::Canvas canvas = page::Render(decl, view);
    if (!printer) {
      ShowOnScreen(p, heading, canvas);
      continue;
    }
    Tell(p, "IMPRIMIENDO ESTADISTICA");
    // A printer given up goes back to the screen, as the prompt then says.
    if (!review::PrintPages(p, {{std::string(6, ' ') + heading, std::move(canvas)}}, "ESTADIS"))
      printer = false;
  }
}

}  // namespace libratex::reports
