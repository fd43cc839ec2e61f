// The file adapters of pages: the text file (the print file the viewer
// shows, or UTF-8 for the adviser) and the PDF.  A page goes out as its
// heading line followed by the rows of its canvas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page/canvas.h"
#include "store/status.h"

namespace libratex::page {

struct PrintedPage {
  std::string heading;  // CP850: the return's heading and the page's name
  Canvas canvas;
};

// The line written between two pages (and after the last) in text files.
inline constexpr std::string_view kPageRule =
    "-------------------------------------------------------------------------------";

enum class TextEncoding {
  kUtf8,       // the text as shown, in UTF-8
  kPrintFile,  // each line through Alfamin (code page 1252), as the printer path writes it
};

// The pages as one text: per page the heading, the canvas rows trimmed on
// the right, then kPageRule.
std::string PagesText(const std::vector<PrintedPage>& pages, TextEncoding encoding);

// Writes `bytes` to `path`, replacing the file.  The status names the file
// and says in Spanish why it could not be written.
store::Status WriteFileBytes(const std::string& path, std::string_view bytes);

// Writes the pages as a PDF: one A4 page per printed page, in a monospaced
// font, each headed by `office_header` (CP850, the office's name and
// address; may be empty) above the page's heading.  Long pages are set
// closer so that they still fit one sheet.
store::Status WritePdf(const std::string& path, std::string_view office_header,
                       const std::vector<PrintedPage>& pages);

}  // namespace libratex::page
