/*
 * Brings activity data written by another program into this one in two ways. F_IMPORTAR opens the
 * section's companion .DBF table in the office directory. It asks, through AskNumber, for the
 * declarant's number until a record matches or the user leaves. It then copies the first matching
 * record's text and columns into the element, with the text set in place by ImportedText.
 * IMPORTAR_FICHEROS asks for confirmation after a warning, loads every companion file whose .TXT
 * export exists, and lists each load's message.
 */
#include "entry/activity_import.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "entry/family_select.h"
#include "store/activity_files.h"
#include "store/table.h"

namespace libratex::entry {
namespace {

using console::Binding;
using console::Cp850;
using console::Ui;

// The declarant's number in the other program; -1 when "-" left.
int AskNumber(Ui& ui) {
  // Confirmation is switched off and '-' is bound to the menu action only for this read. The
  // release and restore after the read undo both, so every way out of the read passes through
  // them.
  ui.SetConfirm(false);
  ui.SetKey('-', console::SetMenuAction());
  ui.Warn();
  ui.Clear(15, 28, 15, 52);
  ui.Say(15, 28, Cp850("¿ NUMERO ?       (-) Salir"));
  double number = 0;
  // The validator accepts only 1 to 9998 and beeps and refuses anything else. With no active field
  // it reads 0, which is also refused.
  std::vector<console::Field> form{{15, 39, Binding(number, "MNUMERO"), "9999", {}, [](Ui& u) {
                                      const console::ActiveField* a = u.Active();
                                      const double v = a ? a->Number() : 0;
                                      if (v >= 1 && v <= 9998) return true;
                                      u.Warn();
                                      return false;
                                    }}};
  console::Read(ui, form, "F_IMPORTAR");
  ui.ReleaseKey('-');
  ui.RestoreConfirm();
  // Row 13 holds the '¡ NO EXISTE !' message of a previous miss, so it is wiped once a new number
  // has been read.
  ui.Clear(13, 28, 13, 52);
  // The double is truncated to int. The caller compares it with console::kAnswerLeave to tell a
  // leave from a number.
  return static_cast<int>(number);
}

}  // namespace

// The text is first padded or cut to the section text length. In D5 only index 18 is blanked.
// Elsewhere the six characters at index 27 are the heading: trimmed and left-justified, followed
// by the seven characters at index 33 and thirty blanks, so nothing past index 39 survives. When
// index 30 is not already a dot, one is inserted there and the string resumes at index 36. For
// example, a heading '  641 ' becomes '641.  '.
std::string ImportedText(std::string_view section, std::string_view text) {
  std::string t(text);
  t.resize(tax::kSectionTextLength, ' ');
  if (section == "D5") {
    if (t[18] != ' ') t[18] = ' ';
    return t;
  }
  std::string heading(Trim(t.substr(27, 6)));
  heading.resize(6, ' ');
  t = t.substr(0, 27) + heading + t.substr(33, 7) + std::string(30, ' ');
  if (t[30] != '.') t = t.substr(0, 30) + "." + t.substr(30, 2) + t.substr(36);
  t.resize(tax::kSectionTextLength, ' ');
  return t;
}

bool F_IMPORTAR(Program& p, const SectionState& s, Element& e) {
  Ui& ui = p.ui;
  // A section without a companion file leaves `file` null. The path is then built with an empty
  // name but never opened, because the status stays NotFound.
  const store::ActivityFile* file = store::ActivityFileOf(s.MAPARTADO);
  console::F_ABRECUAD(ui, 5, 27, 16, 53, " IMPORTAR DATOS ");
  const std::string path =
      p.office_dir + "/" + std::string(file != nullptr ? file->name : "") + ".DBF";
  store::Env* env = store::Env::Default();
  std::unique_ptr<store::Table> table;
  store::Status st = store::Status::NotFound("sin tabla");
  if (file != nullptr && env->FileExists(path))
    st = store::Table::Open(env, path, store::TableOptions{}, &table);
  if (!st.ok()) {
    ui.Say(9, 29, "NO EXISTE EL FICHERO");
    ui.Say(10, 29, "DE IMPORTACION.");
    ui.Say(12, 29, "Pulse una tecla");
    ui.Warn();
    ui.Warn();
    ui.WaitKey();
    console::F_CIERCUAD(ui);
    return false;
  }
  ui.Say(9, 29, Cp850("Indique el Número del"));
  ui.Say(10, 29, "Declarante en el otro");
  ui.Say(11, 29, "Programa de Origen");
  // A field position of 0 or less is read as blank text. With no NUMERO field no record ever
  // matches; with no TEXTO field the element's text is only blanks.
  const int number_pos = table->FieldPos("NUMERO");
  const int text_pos = table->FieldPos("TEXTO");
  bool found = false;
  // Each pass asks for a number and scans the whole table from the top. The first record whose
  // trimmed NUMERO parses to that number wins, so later duplicates are never reached. An empty
  // NUMERO is skipped rather than read as 0.
  while (!found) {
    const int number = AskNumber(ui);
    if (number == console::kAnswerLeave) break;
    st = table->GoTop();
    while (st.ok() && !table->Eof()) {
      const std::string own(Trim(number_pos > 0 ? table->GetString(number_pos) : ""));
      if (!own.empty() && std::strtod(own.c_str(), nullptr) == number) {
        found = true;
        break;
      }
      st = table->Skip(1);
    }
    // A storage error ends both the scan and the asking. It leaves found false, so the element is
    // not filled.
    if (!st.ok()) {
      ShowStoreError(p, st);
      break;
    }
    if (!found) ui.Say(13, 29, Cp850("¡ NO EXISTE !"));
  }
  if (found) {
    // The element takes the number after the section's MNUEVOELE, a two-blank key and zero values.
    // The ten trailing blanks on the text are padding until ImportedText fixes the length.
    e.MELEMENTO = s.MNUEVOELE + 1;
    e.MCLAVE = "  ";
    e.MTEXTO = (text_pos > 0 ? table->GetString(text_pos) : "") + std::string(10, ' ');
    e.MVALOR = 0;
    e.MVALORANT = 0;
    // Columns are copied up to 31 or the element's column count, whichever is smaller. A_ELEANTE
    // then mirrors them, so the loaded figures are also the element's previous ones.
    for (int k = 1; k <= static_cast<int>(e.A_ELEMENTO.size()) && k <= 31; ++k)
      e.Col(k) = store::ActivityColumn(*table, k);
    e.A_ELEANTE = e.A_ELEMENTO;
    // The text must be set in place before it is cut into screen parts, because A_TEXTOELE is
    // derived from the final MTEXTO.
    e.MTEXTO = ImportedText(s.MAPARTADO, e.MTEXTO);
    e.A_TEXTOELE = CutText(*s.screen->section, e.MTEXTO);
  }
  (void)table->Close();
  console::F_CIERCUAD(ui);
  return found;
}

void IMPORTAR_FICHEROS(Program& p) {
  Ui& ui = p.ui;
  ui.Clear(3, 1, 21, 78);
  console::F_CENTRA(ui, 3, 1, 78, " 5.5.- IMPORTAR FICHEROS ");
  const char* lines[] = {
      "¡ ATENCION ! con esta opción se importan todos",
      "             los ficheros de enlace con otros",
      "             programas compatibles que exporten",
      "             datos de actividades económicas.",
      "",
      "IMPORTANTE : esta opción es conveniente realizarla",
      "             siempre que se haya modificado alguna",
      "             actividad en el programa de origen,",
      "             antes deberá realizarse la exportación.",
  };
  int row = 8;
  for (const char* l : lines) ui.Say(row++, 17, Cp850(l));
  ui.SetConfirm(false);
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, Cp850("¿ CONTINUAR ? [ ]  [+] Sí / [-] Salir"));
  std::string answer = " ";
  std::vector<console::Field> form{{23, 19, Binding(answer, "MOPCION"), "!", {}, [](Ui& u) {
                                      const console::ActiveField* a = u.Active();
                                      const std::string v = a ? a->Text() : " ";
                                      if (v == "+" || v == "-") return true;
                                      u.Warn();
                                      return false;
                                    }}};
  console::Read(ui, form, "ENTRAMAN");
  ui.RestoreConfirm();
  ui.Clear(23, 1, 23, 78);
  // The validator allows only '+' or '-'; anything but '+' returns with nothing loaded.
  if (answer != "+") return;
  ui.Clear(8, 1, 21, 78);
  ui.Say(8, 17, "PROCESANDO . . .");
  row = 10;
  // Results are listed from row 10 down, one line per file that had a .TXT export. A failed load
  // beeps but does not stop the next file.
  for (const store::ActivityFile& f : store::kActivityFiles) {
    const std::string base = p.office_dir + "/" + std::string(f.name);
    store::Env* env = store::Env::Default();
    // Only the files another program exported; one without its table is
    // named by the load.
    if (!env->FileExists(base + ".TXT")) continue;
    const store::ActivityLoad load = store::LoadActivityFile(env, p.office_dir, f.name);
    std::string line = load.message;
    // Messages are cut to 76 characters so a line starting at column 2 stays within the 78 columns
    // the screen clears.
    if (line.size() > 76) line.resize(76);
    if (!load.status.ok()) ui.Warn();
    ui.Say(row++, 2, Cp850(line));
  }
  ui.Clear(8, 17, 8, 78);
  ui.Say(23, 4, "Pulse una tecla");
  ui.WaitKey();
  ui.Clear(23, 1, 23, 78);
}

}  // namespace libratex::entry
