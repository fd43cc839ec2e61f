// libratex-tool ficheros DIR DESDE HASTA [--patrimonio]: the official files
// of the finished returns of a family range, without a terminal, through
// the same batch as the print menu: the print semaphore, the same selection
// (finished, not yet printed, families in use skipped and named on
// stderr), the files and the marking as printed.  One line per file
// written on stdout.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "official/batch.h"
#include "store/settings.h"
#include "tool.h"

namespace libratex::tool {
namespace {

// Status 1 marks a failure of the run, apart from the 2 that ToolUsage gives for wrong arguments.
int Fail(const std::string& message) {
  std::fprintf(stderr, "libratex-tool ficheros: %s\n", message.c_str());
  return 1;
}
int Fail(const store::Status& s) { return Fail(s.Texto()); }

// The whole text must be taken by strtol. The empty test is needed because strtol on "" leaves end
// at the terminator, which would pass. The range 0 to 999 is wider than calc's 1 to 998.
bool ParseFamily(const std::string& text, int* out) {
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < 0 || n > 999) return false;
  *out = static_cast<int>(n);
  return true;
}

store::Status OpenTable(store::Env* env, const std::string& dir, const std::string& name,
                        bool read_only, std::unique_ptr<store::Table>* out) {
  store::TableOptions options;
  options.read_only = read_only;
  store::Status s = store::Table::Open(env, dir + "/" + name + ".DBF", options, out);
  if (!s.ok()) return s;
  return (*out)->OpenIndex(dir + "/" + name + ".NDX");
}

int RunFicheros(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool wealth = false;
  for (const std::string& a : args) {
    if (a == "--patrimonio") {
      wealth = true;
    } else if (!a.empty() && a[0] == '-') {
      const std::string why = "ficheros: opción desconocida: " + a;
      return ToolUsage(why.c_str());
    } else {
      positional.push_back(a);
    }
  }
  // Options may sit anywhere among the three positionals, since they were split off above.
  if (positional.size() != 3)
    return ToolUsage("ficheros necesita un directorio y los números de familia DESDE y HASTA");
  int from = 0, to = 0;
  if (!ParseFamily(positional[1], &from) || !ParseFamily(positional[2], &to))
    return Fail("número de familia no válido (0 a 999)");
  // Equal limits are allowed and select a single family.
  if (from > to) return Fail("¡ LIMITES NO VALIDOS !");
  const std::string& dir = positional[0];

  store::Settings settings;
  // Settings shape the batch. The trimmed MMEMDIRFIC becomes the AEAT base, "-" in MMEMDOS turns
  // on syncing of files, and "+" in MMEMHACI asks for the class when marking. The language is
  // taken only when the first character is one of E, C, G or V. Otherwise the default of `origin`
  // stays.
  settings.Load(dir + "/RENMEMOR.MEM");
  official::PrepareOptions options;
  options.office_dir = dir;
  options.aeat_base = std::string(TrimRight(settings.Get(store::setting::MMEMDIRFIC)));
  options.sync_files = settings.Get(store::setting::MMEMDOS) == "-";
  std::string language = settings.Get(store::setting::MMEMLENGU);
  if (!language.empty() && std::string("ECGV").find(language[0]) != std::string::npos)
    options.origin.language = language[0];
  const bool with_class = settings.Get(store::setting::MMEMHACI) == "+";

  store::Env* env = store::Env::Default();
  std::unique_ptr<official::PrintSemaphore> semaphore;
  // The semaphore is taken before any table is opened and held by `semaphore` until return. A
  // locked semaphore means another print batch is running.
  store::Status s = official::PrintSemaphore::Take(env, dir, &semaphore);
  if (s.IsLocked()) return Fail("¡ HAY OTRO USUARIO IMPRIMIENDO RENTAS CONTINUAS !");
  if (!s.ok()) return Fail(s);

  std::unique_ptr<store::Table> lista, renta;
  // LISTA17 is writable because selection reserves families and marking writes to them. RENTA17 is
  // only read.
  s = OpenTable(env, dir, "LISTA17", false, &lista);
  if (s.ok()) s = OpenTable(env, dir, "RENTA17", true, &renta);
  if (!s.ok()) return Fail(s);

  store::FamilyLocks locks;
  official::BatchSelection sel;
  // The file kind comes from --patrimonio. Families found in use are named on stderr even when the
  // selection itself fails.
  s = official::SelectFamilies(*lista, locks, from, to, "OS", &sel,
                               wealth ? official::kWealthTaxFile : official::kIncomeTaxFile);
  for (int family : sel.in_use)
    std::fprintf(stderr,
                 "libratex-tool ficheros: familia %d en uso en otro puesto: no se prepara\n",
                 family);
  if (!s.ok()) {
    // On a failed selection, whatever was reserved is released without marking anything as
    // printed.
    official::MarkAndRelease(*lista, locks, sel, false, false);
    return Fail(s);
  }
  official::PrepareReport report;
  // The progress callback prints a file's path only once that declaration is done, so stdout lists
  // just the files written.
  s = official::PrepareFiles(*lista, *renta, sel, static_cast<int>(sel.pending.size()), options,
                             &report, [](const official::BatchDeclaration& d, bool done) {
                               if (done) std::printf("%s\n", d.file.c_str());
                             });
  // Failures of single files do not stop the batch. They are listed here and turn the exit status
  // into 1 at the end.
  for (const store::Status& f : report.failures)
    std::fprintf(stderr, "libratex-tool ficheros: %s\n", f.Texto().c_str());
  // Marking and release run even when PrepareFiles failed. Its status replaces `s` only if `s` was
  // ok, so the first error is the one reported.
  store::Status marked = official::MarkAndRelease(*lista, locks, sel, true, with_class);
  if (s.ok()) s = marked;
  // The table is closed only on full success, and a failed close is reported.
  if (s.ok()) s = lista->Close();
  if (!s.ok()) return Fail(s);
  return report.failures.empty() ? 0 : 1;
}

}  // namespace
}  // namespace libratex::tool

int ToolFicheros(int argc, char** argv) {
  return libratex::tool::RunFicheros(std::vector<std::string>(argv, argv + argc));
}
