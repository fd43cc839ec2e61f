/*
 * Message-row helpers for the maintenance screens: each one draws on row 23, columns 1 to 78,
 * sounding the warning first and blanking the row when done. AskSign and AskFamily each read one
 * field under the "ENTRAMAN" context, with confirm turned off for the read and restored after it.
 * AskFamily binds '-' and '.' to menu actions only while its own read runs. SaveSettings writes
 * RENMEMOR.MEM in the office directory and reports a failure through Alert.
 */
#include "reports/screen_common.h"

#include <vector>

#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/family_select.h"

namespace libratex::reports {

using console::Cp850;
using console::Ui;

void Alert(entry::Program& p, std::string_view utf8) {
  Ui& ui = p.ui;
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  // The text is cut to 75 characters after conversion to CP850, so it ends at column 78.
  ui.Say(23, 4, Cp850(utf8).substr(0, 75));
  ui.WaitKey();
  ui.Clear(23, 1, 23, 78);
}

char AskSign(Ui& ui, std::string_view utf8, std::string_view accepted, int answer_col) {
  ui.SetConfirm(false);
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850(utf8));
  std::string answer = " ";
  const std::string acc(accepted);
  std::vector<console::Field> form;
  // F_MENU checks the typed character against the accepted set. The do-while reads again until the
  // answer's first character is one of them.
  form.push_back({23, answer_col, console::Binding(answer, "MOPCION"), "!", {}, [acc](Ui& u) {
                    const console::ActiveField* f = u.Active();
                    return console::F_MENU(u, f ? f->Text() : " ", acc);
                  }});
  do {
    console::Read(ui, form, "ENTRAMAN");
  } while (acc.find(answer[0]) == std::string::npos);
  ui.RestoreConfirm();
  ui.Clear(23, 1, 23, 78);
  return answer[0];
}

bool SaveSettings(entry::Program& p) {
  store::SettingsSave saved = p.settings.Save(p.office_dir + "/RENMEMOR.MEM");
  if (saved.ok) return true;
  Alert(p, "¡ NO SE PUEDE GUARDAR RENMEMOR.MEM ! Pulse una tecla");
  return false;
}

int AskFamily(entry::Program& p, const std::string& message) {
  Ui& ui = p.ui;
  bool search_open = false;
  while (true) {
    int number = 0;
    {
      ui.SetConfirm(false);
      ui.SetKey('-', console::SetMenuAction());
      ui.SetKey('.', console::SetMenuAction());
      ui.Warn();
      ui.Clear(23, 1, 23, 78);
      ui.Say(23, 4, Cp850("¿ FAMILIA ?       (.) Buscar / (-) Salir / ") + message);
      std::vector<console::Field> form;
      // The validator refuses anything outside 1 to 998 and sounds the warning.
      form.push_back({23, 17, console::Binding(number, "MNUMERO"), "999", {}, [](Ui& u) {
                        const console::ActiveField* f = u.Active();
                        const double n = f ? f->Number() : 0;
                        if (n >= 1 && n <= 998) return true;
                        u.Warn();
                        return false;
                      }});
      console::Read(ui, form, "ENTRAMAN");
      ui.ReleaseKey('-');
      ui.ReleaseKey('.');
      ui.RestoreConfirm();
    }
    // An open search list is closed only after the next read, so it stays beside the prompt while
    // the number is typed. A search that fails closes its box at once.
    if (search_open) {
      console::F_CIERCUAD(ui);
      search_open = false;
    }
    ui.Clear(23, 1, 23, 78);
    // The leave and search answers are compared before the range check, so the number can carry
    // either signal.
    if (number == console::kAnswerLeave) return -1;
    if (number == console::kAnswerSearch) {
      if (!entry::F_LOCA(p)) {
        console::F_CIERCUAD(ui);
        continue;
      }
      // The list stays beside the prompt while the number is typed.
      search_open = true;
      continue;
    }
    if (number >= 1 && number <= 998) return number;
  }
}

}  // namespace libratex::reports
