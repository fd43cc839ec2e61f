// Options 3 (EDITCIRC), 6 and 7 (LIMICIRC) of the office utilities: the
// circular's name, its editor and test copy, and the printing of circulars
// and labels for a selection by invoices (LIMIFACT) or by declarations.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/form.h"
#include "console/helpers.h"
#include "console/printer.h"
#include "console/text_editor.h"
#include "entry/family_select.h"
#include "entry/output.h"
#include "office/circulars.h"
#include "office/entry_procedures.h"
#include "office/invoices.h"
#include "office/utilities.h"

namespace libratex::office {
namespace {

using console::Binding;
using console::Cp850;
using console::Field;
using console::Ui;
namespace setting = store::setting;

// Where the editor's text goes for the test copy.
constexpr const char* kTestCopyFile = "TEXTO.TXT";

// A one-key answer on the message row, at column `answer_col`.
std::string Ask(Ui& ui, std::string_view question, std::string_view accepted, int answer_col) {
  // Confirmation is switched off only for this one read and restored afterwards, and row 23 is
  // cleared so the next message starts on a blank row. The answer starts as one space, so when
  // `accepted` includes a space (EDITCIRC passes " +-"), leaving the field untouched returns " ";
  // F_MENU checks the key against `accepted`.
  ui.SetConfirm(false);
  std::string answer = " ";
  Say23(ui, question);
  std::vector<Field> f;
  f.push_back(
      Field{23, answer_col, Binding(answer, "MOPCION"), "!", {}, [&answer, accepted](Ui& u) {
              return console::F_MENU(u, answer, accepted);
            }});
  console::Read(ui, f);
  ui.RestoreConfirm();
  ui.Clear(23, 1, 23, 78);
  return answer;
}

// Holds the message on row 23 until a key is pressed, then clears columns 1 to 78 of that row so
// later prompts start clean.
void Wait23(Ui& ui, std::string_view text) {
  ui.Warn();
  Say23(ui, text);
  ui.WaitKey();
  ui.Clear(23, 1, 23, 78);
}

// The circular's name at row 12; "" when left blank.
std::string AskName(Ui& ui, std::string_view prompt) {
  // The field is exactly kCircularNameWidth characters, space-padded, so a field left untouched
  // counts as blank.
  std::string typed(kCircularNameWidth, ' ');
  ui.Say(12, 10, prompt);
  std::vector<Field> f;
  f.push_back(Field{12, 38, Binding(typed, "MNOMBRE"), "@!", {}, [&typed](Ui& u) {
                      u.Clear(13, 48, 16, 78);
                      // Blank text passes so the caller can treat it as leaving. Other text passes
                      // only when CircularName makes a non-empty name of it. Otherwise the allowed
                      // characters are listed beside the field, and false keeps the cursor there.
                      if (Blank(typed) || !CircularName(typed).empty()) return true;
                      u.Warn();
                      u.Say(13, 48, Cp850("¡ NOMBRE NO VALIDO ! Solo :"));
                      u.Say(14, 48, Cp850("Letras : A hasta Z, sin Ñ ni ñ"));
                      u.Say(15, 48, Cp850("Números: Todos"));
                      u.Say(16, 48, "Signos : _");
                      return false;
                    }});
  console::Read(ui, f, "NOMBRE");
  return CircularName(typed);
}

// Collects what the test copy and circular runs share: the six header lines, place, today's short
// date, the file name and the page length. The header prints only when MMEMCABE is exactly "+".
LetterSettings Letter(entry::Program& p, const std::string& file) {
  LetterSettings s;
  const store::TextSetting lines[] = {setting::MMEMLINEA1, setting::MMEMLINEA2,
                                      setting::MMEMLINEA3, setting::MMEMLINEA4,
                                      setting::MMEMLINEA5, setting::MMEMLINEA6};
  // Header lines go in order, MMEMLINEA1 into header[0] through MMEMLINEA6 into header[5].
  for (std::size_t i = 0; i < 6; ++i) s.header[i] = p.settings.Get(lines[i]);
  s.print_header = p.settings.Get(setting::MMEMCABE) == "+";
  s.place = p.settings.Get(setting::MMEMLUGAR);
  s.date = ShortDate(Today());
  s.file = file;
  s.page_length = PageLength(p);
  return s;
}

// Loads `text` into RENCIRCU and reads the body back from it, as the letters
// print it.  Says what went wrong (naming the file) and gives false.
bool LoadScratch(entry::Program& p, const std::vector<std::string>& text,
                 std::unique_ptr<CircularScratch>* scratch, std::vector<std::string>* body) {
  store::Status st = CircularScratch::Open(*p.office, scratch);
  // A lock means another station holds the scratch, so the status is replaced by that reason with
  // the scratch file's name before being shown.
  if (st.IsLocked())
    st = store::Status::Locked("en uso por otro puesto").WithFile(CircularScratch::kFile);
  // The steps run only while the status stays ok: open, load `text`, then read `body` back, so the
  // first failure stops the chain.
  if (st.ok()) st = (*scratch)->Load(text);
  if (st.ok()) st = (*scratch)->Lines(body);
  if (st.ok()) return true;
  entry::ShowStoreError(p, st);
  // On failure the scratch is released. Callers then hold a null pointer, and job.finish's null
  // check skips the close.
  scratch->reset();
  return false;
}

// The test copy of option 3: on the printer, or with MMEMIMPWIN "+" in the
// station's own file shown by the viewer.
void TestCopy(entry::Program& p, const std::string& file, const std::vector<std::string>& text) {
  Ui& ui = p.ui;
  const bool to_viewer = p.settings.Get(setting::MMEMIMPWIN) == "+";
  const console::PrinterTarget printer = entry::OfficePrinter(p);
  // Printer readiness is awaited only when printing; the viewer path writes a file and needs no
  // printer.
  if (!to_viewer && !entry::WaitPrinterReady(p, printer)) return;
  // The editor's text goes through TEXTO.TXT into RENCIRCU, as a circular on
  // file does; the temporary file is gone before anything prints.
  const std::string copy = p.office_dir + "/" + kTestCopyFile;
  // Writing the edited text to TEXTO.TXT and reading it back with ReadCircular gives exactly what
  // a saved circular would yield. The file is deleted whether or not either step worked.
  store::Status st = p.office->env()->WriteStringToFile(copy, CircularFileBytes(text));
  std::vector<std::string> loaded;
  if (st.ok()) st = ReadCircular(p.office->env(), copy, &loaded);
  (void)p.office->env()->DeleteFile(copy);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  std::unique_ptr<CircularScratch> scratch;
  std::vector<std::string> body;
  if (!LoadScratch(p, loaded, &scratch, &body)) return;
  // An empty body leaves after a warning, with nothing sent to the printer or a file.
  if (body.empty()) {
    Wait23(ui, Cp850("¡ NO HAY TEXTO QUE IMPRIMIR !"));
    return;
  }
  Say23(ui, "IMPRIMIENDO . . .");
  LetterSettings s = Letter(p, file);
  console::PrintOutput out;
  std::string shown;
  if (to_viewer) {
    // The process id in the name keeps two processes sharing the office directory from writing the
    // same viewer file. Printer codes are turned off because the text goes to a file, not a
    // device.
    shown = p.office_dir + "/CIRCULAR-" + std::to_string(::getpid()) + ".TXT";
    s.printer_codes = false;
    if (!out.ToFile(shown)) {
      Wait23(ui, Cp850("¡ NO SE PUEDE ESCRIBIR ") + shown + " !");
      return;
    }
  } else if (!out.ToPrinter(printer)) {
    Wait23(ui, Cp850("¡ IMPRESORA NO PREPARADA ! Pulse una tecla"));
    return;
  } else {
    // Only the printer gets the letter setup codes, sized by the page length from the settings.
    out.Raw(LetterSetUp(s.page_length));
  }
  out.SetPosition(0, 0);
  // No addressee is passed, since a test copy goes to nobody in particular.
  PrintLetter(out, s, body, nullptr);
  const bool done = out.Close();
  (void)scratch->Close();
  if (!done) Wait23(ui, Cp850("¡ NO SE PUDO IMPRIMIR TODO ! Pulse una tecla"));
  ui.Clear(23, 1, 23, 78);
  // Conversion happens only after a complete write. If the read back fails, the viewer gets the
  // file in CP850 as written.
  if (to_viewer && done) {
    // The viewer shows UTF-8.
    std::string bytes;
    if (p.office->env()->ReadFileToString(shown, &bytes).ok())
      (void)p.office->env()->WriteStringToFile(shown, Utf8FromCp850(bytes));
    entry::ViewFile(p, shown);
  }
  // The viewer file is removed after viewing or after a failed close. When ToFile fails, the
  // function has already returned.
  if (!shown.empty()) (void)p.office->env()->DeleteFile(shown);
}

// Sixteen lines on rows 6 to 21 at column 1, left of the editor box that starts at column 15. The
// loop's count must match the array's size.
void KeyGuide(Ui& ui) {
  const char* guide[] = {"MOVIM.CURSOR", "------------", "^ = \"Ctrl+\"", "Flechas",
                         "Ini/Fin Lin.", "^Ini/Fín Tex", "Re/Av Págin.",  "^Re Pág.Inic",
                         "^Av Pág.Fín.", "COMANDOS",     "--------",      "Esc:No usar",
                         "^W Acabar",    "^Y Borr.Lin.", "^T  \"   Pal.", "^B Reformat."};
  for (int i = 0; i < 16; ++i) ui.Say(6 + i, 1, Cp850(guide[i]));
}

// Only "+" and "-" pass; any other value gives Refuse's result with an empty message.
bool YesNo(Ui& u, const std::string& v) {
  return v == "+" || v == "-" ? true : console::Refuse(u, "");
}

// What is printed for each declarant of a run, and how the run ends.
struct Run {
  bool labels = false;
  // One copy unless the labels form changes it. The job holds a pointer to this count, so its
  // printing sees the value entered.
  int copies = 1;
  LetterSettings letter;
  std::vector<std::string> text;  // the circular as read from its file
  std::vector<std::string> body;  // as loaded into RENCIRCU and read back
  // Opened only for circulars, by job.start, and closed in job.finish.
  std::unique_ptr<CircularScratch> scratch;
  // Gathers labels across declarants; job.finish calls Finish so the last row is flushed.
  LabelRow row;
};

// Every lambda captures `p` and `run` by reference, so the job must not outlive either. Labels
// skip the scratch entirely, while circulars load it in start before anything prints.
DeclarantJob JobOf(entry::Program& p, Run& run, const std::string& title) {
  DeclarantJob job;
  job.title = title;
  job.labels = run.labels;
  job.copies = &run.copies;
  job.start = [&p, &run](console::PrintOutput& out) {
    if (!run.labels && !LoadScratch(p, run.text, &run.scratch, &run.body)) return false;
    out.Raw(run.labels ? LabelSetUp() : LetterSetUp(run.letter.page_length));
    return true;
  };
  job.print = [&run](entry::Program& q, console::PrintOutput& out, int family, int declarant) {
    Addressee to;
    // A failed addressee read returns its status at once, so the caller stops before that
    // declarant's letter or label.
    LIBRATEX_RETURN_IF_ERROR(ReadAddressee(q.office->LISTA17(), family, declarant, &to));
    if (run.labels)
      run.row.Add(out, to, run.copies);
    else
      PrintLetter(out, run.letter, run.body, &to);
    return store::Status::OK();
  };
  job.finish = [&run](console::PrintOutput& out) {
    if (run.labels) run.row.Finish(out);
    if (run.scratch) (void)run.scratch->Close();
  };
  return job;
}

// The selection by declarations and its printing.
void ByDeclarations(entry::Program& p, Run& run) {
  Ui& ui = p.ui;
  DeclarationSelection sel;
  // All three conditions start as "+": every declarant, finished or not.
  std::string first = "+", unfinished = "+", finished = "+";
  std::vector<Field> form;
  AddFamilyRange(p, form, 8, sel.from, sel.to);
  ui.Say(11, 10, Cp850("Sólo 1er. Declar.:     +/-"));
  ui.Say(13, 10, "Declar.Inacabadas:     +/-");
  ui.Say(15, 10, "Declar. Acabadas :     +/-");
  // Both status fields call this after validating. It shows the warning on row 19 only while both
  // are "-", and clears it otherwise, without blocking the form.
  auto nothing_warning = [&unfinished, &finished](Ui& u) {
    u.Clear(19, 10, 19, 78);
    if (unfinished == "-" && finished == "-")
      u.Say(19, 10, Cp850("¡ ESTAS CONDICIONES NO IMPRIMIRAN NADA !"));
  };
  form.push_back(Field{
      11, 30, Binding(first, "MPRIMERO"), "!", {}, [&first](Ui& u) { return YesNo(u, first); }});
  form.push_back(
      Field{13, 30, Binding(unfinished, "MINACABA"), "!", {}, [&, nothing_warning](Ui& u) {
              if (!YesNo(u, unfinished)) return false;
              nothing_warning(u);
              return true;
            }});
  form.push_back(Field{15, 30, Binding(finished, "MACABADA"), "!", {}, [&, nothing_warning](Ui& u) {
                         if (!YesNo(u, finished)) return false;
                         nothing_warning(u);
                         return true;
                       }});
  // The copies field exists only for labels. Its check keeps the count within 1 to 99.
  if (run.labels) {
    ui.Say(17, 10, "Cantid.por Decla.: ");
    form.push_back(Field{17, 29, Binding(run.copies, "MCANTIDAD"), "99", {}, [&run](Ui& u) {
                           return run.copies >= 1 && run.copies <= 99
                                      ? true
                                      : console::Refuse(u, "1 a 99");
                         }});
  }
  if (!AskRange(p, form,
                Cp850("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir  ¡ PREPARE LA IMPRESORA !"),
                sel.from, sel.to, 10))
    return;
  const console::PrinterTarget printer = entry::OfficePrinter(p);
  if (!entry::WaitPrinterReady(p, printer)) return;
  // Rechecked after confirmation because the row 19 warning never blocks the form.
  if (unfinished == "-" && finished == "-") {
    Wait23(ui, Cp850("¡ ESTAS CONDICIONES NO IMPRIMEN !, Pulse una tecla ..."));
    return;
  }
  sel.first_only = first == "+";
  sel.unfinished = unfinished == "+";
  sel.finished = finished == "+";
  std::vector<Recipient> to;
  store::Status st = SelectDeclarations(p.office->LISTA17(), sel, &to);
  if (!st.ok()) {
    entry::ShowStoreError(p, st);
    return;
  }
  if (to.empty()) {
    Wait23(ui, Cp850("¡ NO HAY DECLARANTES CON ESTAS CONDICIONES !, Pulse una tecla ..."));
    return;
  }
  Say23(ui, "IMPRIMIENDO ...");
  console::PrintOutput out;
  if (!out.ToPrinter(printer)) {
    Wait23(ui, Cp850("¡ IMPRESORA NO PREPARADA ! Pulse una tecla"));
    return;
  }
  DeclarantJob job = JobOf(p, run, "");
  // A failed start (a scratch that would not load) leaves before any declarant prints.
  if (!job.start(out)) return;
  out.SetPosition(0, 0);
  // The first failed addressee stops the loop. finish and Close still run, and the error is shown
  // only after the output is closed.
  for (const Recipient& r : to) {
    st = job.print(p, out, r.family, r.declarant);
    if (!st.ok()) break;
  }
  job.finish(out);
  const bool done = out.Close();
  if (!st.ok()) entry::ShowStoreError(p, st);
  if (!done) Wait23(ui, Cp850("¡ NO SE PUDO IMPRIMIR TODO ! Pulse una tecla"));
  ui.Clear(23, 1, 23, 78);
}

}  // namespace

void EDITCIRC(entry::Program& p) {
  Ui& ui = p.ui;
  Title(ui, " 6.3.- EDITAR CIRCULARES ");
  ui.Say(8, 10, Cp850("¡ ATENCION ! Con esta opción podrá"));
  ui.Say(9, 10, "modificar una circular o crearla");
  ui.Say(10, 10, Cp850("si todavía no existe."));
  const std::string name = AskName(ui, "Nombre del Texto a Editar :           [        ] Salir");
  if (name.empty()) return;
  const std::string file = CircularFile(name);
  const std::string path = p.office_dir + "/" + file;
  std::vector<std::string> text;
  store::Env* env = p.office->env();
  // An existing circular is read. A missing one is created only after "+", and then editing starts
  // from no lines.
  if (env->FileExists(path)) {
    const store::Status st = ReadCircular(env, path, &text);
    if (!st.ok()) {
      entry::ShowStoreError(p, st);
      return;
    }
  } else if (Ask(ui, Cp850("¿ CREARLA ?   [ ]  [+] Si / [-] No  ¡ NO ESTA CREADA !"), "+-", 19) ==
             "-") {
    return;
  }

  Title(ui, " 6.3.- EDITAR CIRCULAR : " + file + " ");
  ui.Clear(22, 1, 23, 78);
  KeyGuide(ui);
  ui.Box(6, 15, 23, 76, ui.MMARCO);
  std::vector<std::string> edited = text;
  // The editor works on a copy, so `text` keeps what was read.
  console::EditText(ui, 7, 16, 22, 75, &edited);
  // Soft breaks are hard ones already: every line of the editor is a line of
  // the file.
  ui.Clear(7, 16, 22, 75);
  std::string save = "+", print = "-";
  ui.Say(12, 17, "Guardar Texto   +/-: ");
  ui.Say(14, 17, "Imprimir Prueba +/-: ");
  std::vector<Field> form;
  form.push_back(
      Field{12, 38, Binding(save, "MGUARDAR"), "!", {}, [&save](Ui& u) { return YesNo(u, save); }});
  form.push_back(Field{
      14, 38, Binding(print, "MIMPRIMIR"), "!", {}, [&print](Ui& u) { return YesNo(u, print); }});
  // Both fields are displayed before the first read so their defaults are visible.
  for (const Field& f : form) console::ShowField(ui, f);
  // "-" leaves without saving or printing, " " goes on, and "+" reopens the form for revision.
  while (true) {
    console::Read(ui, form, "EDITCIRC");
    std::string question = Cp850("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir");
    if (print == "+")
      question += std::string(48 - 4 - question.size(), ' ') + Cp850("¡ PREPARE LA IMPRESORA !");
    const std::string answer = Ask(ui, question, " +-", 19);
    if (answer == "-") return;
    if (answer == " ") break;
  }
  Say23(ui, "PROCESANDO . . .");
  // A failed save shows the error with the file's name and skips the test copy.
  if (save == "+") {
    const store::Status st = env->WriteStringToFile(path, CircularFileBytes(edited));
    if (!st.ok()) {
      entry::ShowStoreError(p, store::Status(st).WithFile(file));
      return;
    }
  }
  // The test copy uses the edited lines even when they were not saved.
  if (print == "+") TestCopy(p, file, edited);
  ui.Clear(23, 1, 23, 78);
}

void LIMICIRC(entry::Program& p, bool labels) {
  Ui& ui = p.ui;
  Run run;
  run.labels = labels;
  std::string file;
  // Only circulars need a name, an existing file, its text and the letter settings; labels go
  // straight to the choice of selection.
  if (!labels) {
    Title(ui, " 6.6.- IMPRIMIR CIRCULARES ");
    const std::string name = AskName(ui, "Nombre de la Circular     :           [        ] Salir");
    if (name.empty()) return;
    file = CircularFile(name);
    const std::string path = p.office_dir + "/" + file;
    if (!p.office->env()->FileExists(path)) {
      Wait23(ui, Cp850("¡ ESTA CIRCULAR NO EXISTE !. Pulse una tecla ..."));
      return;
    }
    const store::Status st = ReadCircular(p.office->env(), path, &run.text);
    if (!st.ok()) {
      entry::ShowStoreError(p, st);
      return;
    }
    run.letter = Letter(p, file);
  }
  const std::string head = labels ? std::string(" 6.7.- IMPRIMIR ETIQUETAS ")
                                  : " 6.6.- IMPRIMIR CIRCULAR : " + file + " ";
  Title(ui, head);
  const std::string kind =
      Ask(ui, Cp850("¿ SELECCIONAR POR FACTURAS ?  [ ]  [+] Si / [-] Por Declaraciones"), "+-", 35);
  // "+" hands the job to LIMIFACT for selection by invoices. `run` is local, so the job's
  // references stay valid until LIMIFACT returns.
  if (kind == "+") {
    DeclarantJob job = JobOf(p, run,
                             labels ? std::string(" 6.7.- IMPRIMIR ETIQUETAS POR FACTURAS ")
                                    : " 6.6.- IMPRIMIR CIRCULAR " + file + " POR FACTURAS ");
    LIMIFACT(p, &job);
    return;
  }
  Title(ui, labels ? std::string(" 6.7.- IMPRIMIR ETIQUETAS POR DECLARACIONES ")
                   : head + "POR DECLARACIONES ");
  ByDeclarations(p, run);
}

}  // namespace libratex::office
