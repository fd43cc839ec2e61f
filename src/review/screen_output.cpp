/*
 * Sends rendered review pages to one of three outputs. The screen shows them a screenful at a
 * time. A per-station print file is shown in the viewer and then removed. The office printer is
 * retried until it takes the job or the user gives up.
 */
#include "review/screen_output.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "console/cp850.h"
#include "console/keys.h"
#include "console/printer.h"
#include "entry/output.h"
#include "store/settings.h"

namespace libratex::review {
namespace {

using console::Cp850;
using console::Ui;

constexpr int kTop = 3;
constexpr int kBottom = 21;
// The printer's page length, sent before the pages (ESC "C" n).
constexpr int kPageLength = 66;

// Clears the whole message row first, so nothing of a longer earlier message remains; text beyond
// 75 characters is cut.
void Tell(entry::Program& p, std::string_view text) {
  Ui& ui = p.ui;
  ui.Warn();
  ui.Clear(23, 1, 23, 78);
  ui.Say(23, 4, text.substr(0, 75));
}

}  // namespace

void ShowPagesOnScreen(entry::Program& p, const std::vector<page::PrintedPage>& pages,
                       std::string_view status) {
  Ui& ui = p.ui;
  // Rows 3 to 21 give 19 lines. A 40-row page takes screens starting at rows 0, 19 and 38, and a
  // page with no rows still gets one screen with its heading.
  const int height = kBottom - kTop + 1;
  for (const page::PrintedPage& pg : pages) {
    for (int first = 0; first < std::max(pg.canvas.rows(), 1); first += height) {
      ui.Clear(kTop - 1, 1, kBottom, 78);
      ui.Say(kTop - 1, 2, pg.heading.substr(0, 76));
      for (int r = 0; r < height && first + r < pg.canvas.rows(); ++r)
        ui.Say(kTop + r, 1, pg.canvas.Row(first + r).substr(0, 78));
      ui.Clear(23, 1, 23, 78);
      ui.Say(23, 4, std::string(status).substr(0, 75));
      // End abandons every remaining screen and page; any other key goes on.
      if (ui.WaitKey() == console::key::kEnd) return;
    }
  }
}

std::string StationFile(const std::string& office_dir, std::string_view base) {
  // The station's name the office gave it, else this machine and this run:
  // stations on two machines sharing the office may run under one number.
  std::string tag;
  if (const char* s = std::getenv("LIBRATEX_PUESTO"); s != nullptr && *s != '\0') {
    tag = s;
  } else {
    char host[64] = {};
    ::gethostname(host, sizeof host - 1);
    tag = std::string(host) + "-" + std::to_string(::getpid());
  }
  // Anything but letters, digits and '-' becomes '_': host "pc.local" with process 42 gives
  // "VISRENTA-pc_local-42.TXT".
  for (char& c : tag)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) c = '_';
  return office_dir + "/" + std::string(base) + "-" + tag + ".TXT";
}

bool PrintPages(entry::Program& p, const std::vector<page::PrintedPage>& pages,
                std::string_view base) {
  if (p.settings.Get(store::setting::MMEMIMPWIN) == "+") {
    const std::string file = StationFile(p.office_dir, base);
    const store::Status st =
        page::WriteFileBytes(file, page::PagesText(pages, page::TextEncoding::kPrintFile));
    if (!st.ok()) {
      Tell(p, st.Mensaje() + Cp850(". Pulse una tecla"));
      p.ui.WaitKey();
      // A failed write may leave a partial file, so it is removed before returning false.
      std::remove(file.c_str());
      return false;
    }
    entry::ViewFile(p, file);
    std::remove(file.c_str());
    return true;
  }
  const console::PrinterTarget printer = entry::OfficePrinter(p);
  while (true) {
    if (!entry::WaitPrinterReady(p, printer)) return false;
    console::PrintOutput out;
    if (out.ToPrinter(printer)) {
      out.Raw(std::string("\x1b"
                          "C") +
              static_cast<char>(kPageLength));
      // Headings go on row 0 and the canvas from row 2; a form feed separates pages and another
      // ends the last.
      for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) out.FormFeed();
        out.Say(0, 0, pages[i].heading);
        for (int r = 0; r < pages[i].canvas.rows(); ++r)
          out.Say(r + 2, 0, pages[i].canvas.TrimmedRow(r));
      }
      out.FormFeed();
      if (out.Close()) return true;
    }
    // Not printed: the same question as a printer that is not ready.
    Tell(p, Cp850("¡ IMPRESORA NO PREPARADA !  (-) No Imprimir"));
    // Only '-' gives up. Any other key waits for the printer again and resends the whole job from
    // its first page.
    if (p.ui.WaitKey() == '-') return false;
  }
}

}  // namespace libratex::review
