// libratex-tool listado: an informative listing of the office for a
// spreadsheet, as CSV (UTF-8) or as an Excel workbook, with the same
// selection as the listing on screen (number order).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "reports/listings.h"
#include "reports/spreadsheet.h"
#include "store/env.h"
#include "store/office.h"
#include "tool.h"

namespace {

using libratex::store::Status;

// `*out` is written even when the text is rejected. Callers use it only after a true result.
bool ParseNumber(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  *out = std::strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && *out >= low && *out <= high;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "libratex-tool listado: %s\n", why.c_str());
  return 1;
}

}  // namespace

int ToolListado(int argc, char** argv) {
  std::vector<const char*> plain;
  const char* csv = nullptr;
  const char* xlsx = nullptr;
  for (int i = 0; i < argc; ++i) {
    // An option is taken only when a value follows it. A trailing "--csv" stays positional and
    // then fails the count check. When an option is repeated, the last value wins.
    if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc) {
      csv = argv[++i];
    } else if (std::strcmp(argv[i], "--xlsx") == 0 && i + 1 < argc) {
      xlsx = argv[++i];
    } else {
      plain.push_back(argv[i]);
    }
  }
  // Exactly one of the two outputs must be asked for: none or both are rejected.
  if ((csv == nullptr) == (xlsx == nullptr))
    return ToolUsage("listado necesita --csv FICHERO o --xlsx FICHERO (uno de los dos)");
  if (plain.size() != 2 && plain.size() != 4)
    return ToolUsage("listado necesita DIR N y, si se quiere, DESDE HASTA");
  libratex::reports::ListingRequest request;
  // Without DESDE and HASTA, the limits 0 to 999 cover every family number accepted here.
  long n = 0, from = 0, to = 999;
  // N must be within 1 to 8 and also name a listing that exists.
  if (!ParseNumber(plain[1], 1, 8, &n) || !libratex::reports::ListingExists(static_cast<int>(n)))
    return ToolUsage("listados: 1, 2, 4, 6, 7 u 8");
  if (plain.size() == 4 &&
      (!ParseNumber(plain[2], 0, 999, &from) || !ParseNumber(plain[3], 0, 999, &to) || from > to))
    return ToolUsage("límites no válidos: DESDE y HASTA de 0 a 999, DESDE no mayor que HASTA");
  request.option = static_cast<int>(n);
  request.from = static_cast<int>(from);
  request.to = static_cast<int>(to);

  libratex::store::Office office;
  Status s = office.Open(libratex::store::Env::Default(), plain[0]);
  libratex::reports::Listing listing;
  if (s.ok()) s = libratex::reports::BuildListing(office, request, &listing);
  if (!s.ok()) return Fail(s.ToString());
  (void)office.Close();
  if (csv != nullptr) {
    // Binary mode keeps the bytes and line ends exactly as ListingCsv made them. An ofstream that
    // failed to open also fails the flush, so that case reaches the same message.
    std::ofstream out(csv, std::ios::binary);
    out << libratex::reports::ListingCsv(listing);
    if (!out.flush()) return Fail(std::string("no se puede escribir ") + csv);
  } else {
    std::string error;
    if (!libratex::reports::WriteListingXlsx(listing, xlsx, &error)) return Fail(error);
  }
  // The count is printed only after the file is written.
  std::printf("%ld líneas.\n", listing.count);
  return 0;
}
