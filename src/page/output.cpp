/*
 * Turns printed pages into file bytes. PagesText joins each page's heading, its canvas rows and
 * the page rule, either as UTF-8 or through Alfamin. WritePdf lays out the same lines with
 * libharu, reads the saved document back from memory and passes the bytes to WriteFileBytes. That
 * function creates or truncates the file, writes from offset 0 and syncs, stopping at the first
 * failing status.
 */
#include "page/output.h"

#include <hpdf.h>

#include <algorithm>
#include <memory>

#include "base/cp1252.h"
#include "base/cp850.h"
#include "page/picture.h"
#include "store/env.h"

namespace libratex::page {
namespace {

// Print-file lines go through Alfamin untrimmed, so they keep the canvas's blanks on the right;
// UTF-8 lines are trimmed first.
std::string Line(std::string_view cp850, TextEncoding encoding) {
  if (encoding == TextEncoding::kPrintFile) return Alfamin(cp850);
  std::string s(cp850);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return Utf8FromCp850(s);
}

// libharu reports errors through a handler; the document's error code is
// read after each call that matters instead.
void IgnoreHpdfError(HPDF_STATUS, HPDF_STATUS, void*) {}

// Lets the unique_ptr call HPDF_Free on every return from WritePdf, the error returns included.
struct DocDeleter {
  void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};

}  // namespace

std::string PagesText(const std::vector<PrintedPage>& pages, TextEncoding encoding) {
  std::string out;
  for (const PrintedPage& p : pages) {
    out += Line(p.heading, encoding) + "\n";
    for (int r = 0; r < p.canvas.rows(); ++r) out += Line(p.canvas.Row(r), encoding) + "\n";
    out += std::string(kPageRule) + "\n";
  }
  return out;
}

store::Status WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::unique_ptr<store::File> file;
  store::Status s = store::Env::Default()->OpenFile(path, store::OpenMode::kCreateTruncate, &file);
  if (!s.ok()) return s;
  s = file->WriteAt(0, bytes);
  if (!s.ok()) return s;
  return file->Sync();
}

store::Status WritePdf(const std::string& path, std::string_view office_header,
                       const std::vector<PrintedPage>& pages) {
  std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocDeleter> doc(
      HPDF_New(IgnoreHpdfError, nullptr));
  if (!doc) return store::Status::IOError("no se pudo preparar el PDF").WithFile(path);
  HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
  // Courier in the Windows encoding: the Spanish letters of the pages are
  // all in code page 1252.
  HPDF_Font font = HPDF_GetFont(doc.get(), "Courier", "WinAnsiEncoding");
  HPDF_Font bold = HPDF_GetFont(doc.get(), "Courier-Bold", "WinAnsiEncoding");
  std::vector<std::string> header;
  {
    std::string h(office_header);
    std::size_t start = 0;
    // Splits the header on newlines and drops lines that are blank once trimmed; a trailing
    // newline leaves an empty last piece, which is skipped before find returns npos and ends the
    // loop.
    while (start <= h.size() && !h.empty()) {
      const std::size_t nl = h.find('\n', start);
      std::string one = h.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      while (!one.empty() && one.back() == ' ') one.pop_back();
      if (!one.empty()) header.push_back(Cp1252FromCp850(one));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  const double kTop = 800, kBottom = 40, kLeft = 50;
  for (const PrintedPage& p : pages) {
    HPDF_Page page = HPDF_AddPage(doc.get());
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    std::vector<std::string> body;
    body.push_back(Cp1252FromCp850(p.heading));
    for (int r = 0; r < p.canvas.rows(); ++r) {
      std::string row = p.canvas.TrimmedRow(r);
      body.push_back(Cp1252FromCp850(row));
    }
    const int lines = static_cast<int>(header.size() + 1 + body.size());
    // Spacing shrinks so the header, the gap below it (the +1) and the body fit between kTop and
    // kBottom; 80 lines give 760/80 = 9.5 points and a size of 8.075, while 63 lines or fewer keep
    // 12 and 9.
    const double leading = std::min(12.0, (kTop - kBottom) / std::max(lines, 1));
    const double size = std::min(9.0, leading * 0.85);
    double y = kTop;
    HPDF_Page_BeginText(page);
    for (const std::string& h : header) {
      HPDF_Page_SetFontAndSize(page, bold, size);
      HPDF_Page_TextOut(page, kLeft, y, h.c_str());
      y -= leading;
    }
    if (!header.empty()) y -= leading;
    HPDF_Page_SetFontAndSize(page, font, size);
    for (const std::string& b : body) {
      if (!b.empty()) HPDF_Page_TextOut(page, kLeft, y, b.c_str());
      y -= leading;
    }
    HPDF_Page_EndText(page);
  }
  // The handler ignores every error, so the document's error code from all the drawing calls is
  // checked once here, before saving.
  if (HPDF_GetError(doc.get()) != HPDF_OK)
    return store::Status::IOError("no se pudo componer el PDF").WithFile(path);
  if (HPDF_SaveToStream(doc.get()) != HPDF_OK)
    return store::Status::IOError("no se pudo componer el PDF").WithFile(path);
  HPDF_ResetStream(doc.get());
  std::string bytes;
  // Bytes are appended before the status is tested, so the last piece, returned with
  // HPDF_STREAM_EOF, is kept.
  for (;;) {
    HPDF_BYTE buf[8192];
    HPDF_UINT32 n = sizeof buf;
    const HPDF_STATUS st = HPDF_ReadFromStream(doc.get(), buf, &n);
    bytes.append(reinterpret_cast<const char*>(buf), n);
    if (st == HPDF_STREAM_EOF || n == 0) break;
    if (st != HPDF_OK) return store::Status::IOError("no se pudo componer el PDF").WithFile(path);
  }
  return WriteFileBytes(path, bytes);
}

}  // namespace libratex::page
