// libratex-tool revisar DIR FAMILY [DECLARANT] --pdf FILE | --texto FILE:
// the review pages of a family's finished income-tax returns, written as a
// PDF for the client (one review page per A4 sheet, the office's letterhead
// on top) or as UTF-8 text.  The same page declarations as the screen.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/cp850.h"
#include "page/output.h"
#include "review/pages.h"
#include "store/env.h"
#include "store/settings.h"
#include "store/table.h"
#include "tax/snapshot_loader.h"
#include "tool.h"

namespace libratex::tool {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "libratex-tool revisar: %s\n", message.c_str());
  return 1;
}

// The empty test is needed because strtol on "" leaves end at the terminator. `*out` stays
// untouched on rejection.
bool ParseNumber(const std::string& text, long low, long high, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

int RunRevisar(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string pdf, text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Each of --pdf and --texto consumes the next argument, so a file name that begins with "-" is
    // accepted. If one is repeated, the last one wins.
    if (a == "--pdf" || a == "--texto") {
      if (i + 1 >= args.size()) return ToolUsage(("revisar: falta el fichero de " + a).c_str());
      (a == "--pdf" ? pdf : text) = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return ToolUsage(("revisar: opción desconocida: " + a).c_str());
    } else {
      positional.push_back(a);
    }
  }
  // Options were split off above, so they may come before, between or after DIR, FAMILY and
  // DECLARANT.
  if (positional.size() < 2 || positional.size() > 3)
    return ToolUsage("revisar necesita un directorio, una familia y, si acaso, un declarante");
  // Exactly one output must be given. An empty file name counts as not given.
  if (pdf.empty() == text.empty())
    return ToolUsage("revisar: indique --pdf FICHERO o --texto FICHERO");
  const std::string& dir = positional[0];
  // `declarant` stays -1 when no DECLARANT is given and is passed on as is. A given one must be 0
  // to 8.
  long family = 0, declarant = -1;
  if (!ParseNumber(positional[1], 1, 998, &family))
    return Fail("número de familia no válido (1 a 998): " + positional[1]);
  if (positional.size() == 3 && !ParseNumber(positional[2], 0, 8, &declarant))
    return Fail("declarante no válido (0 a 8): " + positional[2]);

  store::Env* env = store::Env::Default();
  std::unique_ptr<store::Table> lista, renta;
  store::TableOptions options;
  options.read_only = true;
  // Each step runs only if the one before succeeded. Both tables and their indexes are opened
  // read-only.
  store::Status s = store::Table::Open(env, dir + "/LISTA17.DBF", options, &lista);
  if (s.ok()) s = lista->OpenIndex(dir + "/LISTA17.NDX");
  if (s.ok()) s = store::Table::Open(env, dir + "/RENTA17.DBF", options, &renta);
  if (s.ok()) s = renta->OpenIndex(dir + "/RENTA17.NDX");
  tax::FamilySnapshot snapshot;
  if (s.ok()) s = tax::LoadFamily(*lista, *renta, static_cast<int>(family), &snapshot);
  // Not-found means a missing family only when both tables opened. A table file that is not there
  // is reported with its own status text.
  if (s.IsNotFound() && lista && renta) return Fail("no existe la familia " + positional[1]);
  if (!s.ok()) return Fail(s.ToString());

  // The module names of the activities in modules.
  std::unique_ptr<store::Table> rentabla;
  // RENTABLA is read without an index, only to supply the activities' module names to the pages.
  entry::ActivityReference activities;
  s = store::Table::Open(env, dir + "/RENTABLA.DBF", options, &rentabla);
  if (s.ok()) s = entry::ReadActivityReference(*rentabla, &activities);
  if (!s.ok()) return Fail(s.ToString());

  std::string error;
  // The snapshot is moved in and not used afterwards.
  const std::vector<page::PrintedPage> pages = review::FamilyReviewPages(
      std::move(snapshot), static_cast<int>(declarant), &error, &activities);
  // No pages means nothing to write, and the error text says why.
  if (pages.empty()) return Fail(error);

  if (!text.empty()) {
    s = page::WriteFileBytes(text, page::PagesText(pages, page::TextEncoding::kUtf8));
  } else {
    // The office's letterhead, as its settings file has it.
    store::Settings settings;
    settings.Load(dir + "/RENMEMOR.MEM");
    std::string header;
    // Each of the six letterhead lines gets its newline even when it is empty, so the lines keep
    // their places in the header.
    for (const store::TextSetting& line :
         {store::setting::MMEMLINEA1, store::setting::MMEMLINEA2, store::setting::MMEMLINEA3,
          store::setting::MMEMLINEA4, store::setting::MMEMLINEA5, store::setting::MMEMLINEA6})
      header += settings.Get(line) + "\n";
    s = page::WritePdf(pdf, header, pages);
  }
  // One message covers both outputs, after whichever write ran.
  if (!s.ok()) return Fail("no se pudo escribir: " + s.ToString());
  return 0;
}

}  // namespace
}  // namespace libratex::tool

int ToolRevisar(int argc, char** argv) {
  return libratex::tool::RunRevisar(std::vector<std::string>(argv, argv + argc));
}
