// The review's outputs of rendered pages: the screen (a screenful at a
// time), the office's printer, or the print file shown with the viewer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "entry/program.h"
#include "page/output.h"

namespace libratex::review {

// Shows the pages on rows 3-21, a screenful at a time; each full screen
// waits for a key, End stops the run.  `status` goes on the message row.
void ShowPagesOnScreen(entry::Program& p, const std::vector<page::PrintedPage>& pages,
                       std::string_view status);

// The station's own print file for `base` ("VISRENTA"): in the office,
// tagged with the station's name (LIBRATEX_PUESTO) or else this machine's
// name and this process's number, so two stations never show or overwrite
// each other's client.
std::string StationFile(const std::string& office_dir, std::string_view base);

// Prints the pages: through the station's print file and the viewer when
// MMEMIMPWIN is "+" (the file removed afterwards), else to the office's
// printer after its readiness check (sending the page length first).  A
// printer that is not ready or refuses the job costs nothing but the
// message: the review goes on at its prompt.  False when nothing printed.
bool PrintPages(entry::Program& p, const std::vector<page::PrintedPage>& pages,
                std::string_view base);

}  // namespace libratex::review
