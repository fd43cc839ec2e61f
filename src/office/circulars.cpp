/*
 * Turns a circular's text file into letters and address labels. ReadCircular and CircularText
 * bring the file's bytes to CP850 lines, whatever encoding they were written in, and BodyLines
 * wraps those lines to the page width. CircularScratch::Load stages the wrapped lines in the
 * RENCIRCU table, and Lines reads them back. For each Recipient chosen by SelectDeclarations,
 * ReadAddressee fills an Addressee that PrintLetter or LabelRow lays out. CircularScratch must be
 * opened before Load or Lines, and it is emptied on Close or destruction. LabelRow keeps a
 * half-filled row between Add calls, so a run ends with Finish.
 */
#include "office/circulars.h"

#include <cstdio>

#include "base/cp1252.h"
#include "base/cp850.h"
#include "base/text.h"
#include "base/utf8.h"
#include "console/text_editor.h"
#include "store/fields.h"
#include "store/navigation.h"

namespace libratex::office {

namespace lista = store::lista;
using store::Status;

namespace {

constexpr char kSI = '\x0F', kSO = '\x0E', kDC2 = '\x12', kDC4 = '\x14', kESC = '\x1B',
               kCAN = '\x18';
// The first line opens page 1 only while page_length - 12 is at most 75, that is, for page lengths
// up to 87.
constexpr int kStartCounter = 75;  // above any page: the first line opens page 1

// True only when every byte from 0x80 up starts a sequence DecodeUtf8 accepts and there is at
// least one. Pure ASCII gives false and stays unchanged further on.
bool IsUtf8WithAccents(std::string_view bytes) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Char c = DecodeUtf8(bytes, i);
    // A zero length from DecodeUtf8 is taken as not UTF-8, so one bad sequence ends the test at
    // once.
    if (c.length == 0) return false;
    beyond_ascii = true;
    i += static_cast<std::size_t>(c.length);
  }
  return beyond_ascii;
}

// Spanish letters and signs as each code page writes them: a text that has
// more of the Windows ones than of ours was written on Windows.
bool LooksLikeCp1252(std::string_view bytes) {
  static constexpr std::string_view k1252 =
      "\xE1\xE9\xED\xF3\xFA\xF1\xD1\xC1\xC9\xCD\xD3\xDA\xFC\xBF";
  static constexpr std::string_view k850 =
      "\xA0\x82\xA1\xA2\xA3\xA4\xA5\xB5\x90\xD6\xE0\xE9\x81\xA8";
  // A byte found in both sets adds to both counts.
  int windows = 0, ours = 0;
  for (char c : bytes) {
    if (k1252.find(c) != std::string_view::npos) ++windows;
    if (k850.find(c) != std::string_view::npos) ++ours;
  }
  // A tie, including no accented bytes at all, keeps the bytes as CP850.
  return windows > ours;
}

std::string Cp850FromCp1252(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
      continue;
    }
    // A negative result means the character has no CP850 form, and it becomes '?'.
    const int x = Cp850FromUnicode(UnicodeFromCp1252(b));
    out += x < 0 ? '?' : static_cast<char>(x);
  }
  return out;
}

// Trims each part, skips the empty ones and joins the rest with one blank, then cuts to 35. For
// example, {"CL", "MAYOR", "", "3"} gives "CL MAYOR 3".
std::string JoinBlank(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& p : parts) {
    const std::string t(Trim(p));
    if (!t.empty()) s += (s.empty() ? "" : " ") + t;
  }
  return s.substr(0, kLabelWidth);
}

}  // namespace

std::string CircularName(std::string_view typed) {
  const std::string name(Trim(typed));
  // The name is trimmed first, so blanks at either end are accepted, but a blank inside fails the
  // character test below.
  if (name.empty() || name.size() > static_cast<std::size_t>(kCircularNameWidth)) return "";
  for (char c : name)
    if (kCircularNameChars.find(c) == std::string_view::npos) return "";
  return name;
}

std::string CircularFile(std::string_view name) { return std::string(name) + ".TXT"; }

std::vector<std::string> CircularText(std::string_view bytes) {
  // Only one trailing 0x1A is dropped, and it is dropped before the encoding tests so it is not
  // counted by them.
  if (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
  std::string text;
  if (IsUtf8WithAccents(bytes))
    text = Cp850(bytes);
  else if (LooksLikeCp1252(bytes))
    text = Cp850FromCp1252(bytes);
  else
    text = std::string(bytes);
  std::vector<std::string> lines;
  std::string line;
  // Each CR or LF ends a line, and a CR LF pair ends just one, so empty lines between two ends are
  // kept.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(console::ExpandTabs(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    // Tabs survive until ExpandTabs; other control bytes and DEL become blanks, so the file cannot
    // carry printer codes.
    line += (b < 32 && c != '\t') || b == 0x7F ? ' ' : c;
  }
  // A last line with no end is kept, but a final line end adds no empty line.
  if (!line.empty()) lines.push_back(console::ExpandTabs(line));
  return lines;
}

std::string CircularFileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  // Every line, the last included, gets CR LF after its trailing blanks are removed.
  for (const std::string& l : lines) bytes += std::string(TrimRight(l)) + "\r\n";
  return bytes;
}

Status ReadCircular(store::Env* env, const std::string& path, std::vector<std::string>* lines) {
  // Checked first, so a missing file gives NotFound with its path rather than a read error.
  if (!env->FileExists(path)) return Status::NotFound("no existe").WithFile(path);
  std::string bytes;
  LIBRATEX_RETURN_IF_ERROR(env->ReadFileToString(path, &bytes));
  *lines = CircularText(bytes);
  return Status::OK();
}

// Each line is wrapped on its own, so empty lines stay as paragraph breaks. A 75-character word
// gives 70 then 5.
std::vector<std::string> BodyLines(const std::vector<std::string>& text) {
  std::vector<std::string> out;
  for (const std::string& l : text)
    for (std::string& part : console::WrapLine(console::ExpandTabs(l), kCircularWidth))
      out.push_back(std::string(TrimRight(part)));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// ---- RENCIRCU ---------------------------------------------------------------

Status CircularScratch::Open(store::Office& office, std::unique_ptr<CircularScratch>* out) {
  store::Env* env = office.env();
  const std::string path = office.PathOf(kFile);
  // The table has the single field TEXTO, 70 wide, one body line per record.
  if (!env->FileExists(path))
    LIBRATEX_RETURN_IF_ERROR(store::Table::Create(
        env, path, {{"TEXTO", store::FieldType::kCharacter, kCircularWidth, 0}}));
  store::TableOptions exclusive;
  exclusive.exclusive = true;
  std::unique_ptr<store::Table> t;
  LIBRATEX_RETURN_IF_ERROR(store::Table::Open(env, path, exclusive, &t));
  // A position of 0 is taken as no TEXTO field, which happens when the file is some other table.
  if (t->FieldPos("TEXTO") == 0)
    return Status::BadStructure("falta el campo TEXTO").WithFile(kFile);
  // Empties whatever an earlier run left.
  LIBRATEX_RETURN_IF_ERROR(t->Zap());
  out->reset(new CircularScratch(std::move(t)));
  return Status::OK();
}

// The status is ignored; Close has already reset table_ when called before, so it returns OK at
// once here.
CircularScratch::~CircularScratch() { (void)Close(); }

Status CircularScratch::Load(const std::vector<std::string>& text) {
  // Zapping first makes Load replace the lines rather than add to them.
  LIBRATEX_RETURN_IF_ERROR(table_->Zap());
  for (const std::string& line : BodyLines(text)) {
    LIBRATEX_RETURN_IF_ERROR(table_->AppendBlank());
    LIBRATEX_RETURN_IF_ERROR(table_->SetString("TEXTO", line));
  }
  // Flushed so that another program reading the file sees the lines.
  return table_->Flush();
}

Status CircularScratch::Lines(std::vector<std::string>* lines) {
  lines->clear();
  LIBRATEX_RETURN_IF_ERROR(table_->GoTop());
  while (!table_->Eof()) {
    lines->push_back(std::string(TrimRight(table_->GetString("TEXTO"))));
    LIBRATEX_RETURN_IF_ERROR(table_->Skip(1));
  }
  return Status::OK();
}

Status CircularScratch::Close() {
  if (table_ == nullptr) return Status::OK();
  Status s = table_->Zap();
  const Status c = table_->Close();
  table_.reset();
  // The table is released even on failure, and the Zap error takes precedence over the close
  // error.
  return s.ok() ? c : s;
}

// ---- Addressees -------------------------------------------------------------

Status ReadAddressee(store::Table& l, int family, int declarant, Addressee* to) {
  *to = Addressee{family, declarant, std::string(kLabelWidth, ' '), "", ""};
  // The addressee starts with a 35-blank name and an empty address, which remain when a seek finds
  // nothing.
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(store::SeekFamily(l, family, &found));
  if (found) {
    // The address comes from the family's record, and the name from the declarant's own record,
    // found by a second seek.
    to->street = JoinBlank({l.GetString(lista::CODIGVIA), l.GetString(lista::NOMBRVIA),
                            l.GetString(lista::NUMERVIA), l.GetString(lista::PUERTVIA)});
    to->postal = JoinBlank(
        {l.GetString(lista::CODIGPOS), l.GetString(lista::MUNIC), l.GetString(lista::PROVI)});
  }
  found = false;
  LIBRATEX_RETURN_IF_ERROR(store::SeekDeclarant(l, family, declarant, &found));
  if (found) to->name = Pad(l.GetString(lista::DECLANOM), kLabelWidth);
  return Status::OK();
}

std::string Reference(int family, int declarant) {
  char buf[16];
  // The family is padded to three, so family 4, declarant 1 gives "  4/1".
  std::snprintf(buf, sizeof buf, "%3d/%d", family, declarant);
  return buf;
}

// ---- Letters ----------------------------------------------------------------

std::string LetterSetUp(int page_length) {
  return std::string{kCAN, '\r', kESC, 'C', static_cast<char>(page_length), '\r'};
}

std::string LabelSetUp() {
  // A label row of kLabelRowLength lines is the page, so each form feed in LabelRow advances one
  // row.
  return std::string{kESC, kCAN, '\r', kESC, 'C', static_cast<char>(kLabelRowLength), '\r'};
}

void PrintLetter(console::PrintOutput& out, const LetterSettings& s,
                 const std::vector<std::string>& body, const Addressee* to) {
  // Twelve lines of each page are kept from the body; with page_length 40 this is 28.
  const int per_page = s.page_length - 12;
  int counter = kStartCounter;
  int page = 0;
  int row = 0;
  auto page_number = [](int n) { return "-" + std::to_string(n) + "-"; };
  for (const std::string& line : body) {
    // A page opens only when a line is to be printed on it. An empty body prints nothing but the
    // final form feed.
    if (counter >= per_page) {
      if (page > 0) {
        // The closing page's number goes two rows below its last line, at column 40.
        out.Say(out.row() + 2, 40, page_number(page));
        out.FormFeed();
      }
      ++page;
      row = 0;
      if (page == 1) {
        if (s.print_header) {
          // Saying an empty text places the cursor at row i, column 10, and the header text then
          // goes out raw with its style codes around it.
          for (int i = 0; i < 6; ++i) {
            out.Say(i, kCircularBodyColumn, "");
            const std::string text(TrimRight(s.header[static_cast<std::size_t>(i)]));
            if (!s.printer_codes)
              out.Raw(text);
            else if (i == 0)
              out.Raw(std::string{kESC, 'E', kSO} + text + std::string{kDC4, kESC, 'F'});
            else if (i == 1)
              out.Raw(std::string{kSI, kSO} + text + std::string{kDC2});
            else
              out.Raw(std::string{kSI} + text + std::string{kDC2});
          }
        }
        // The address starts at row 9 whether or not the header was printed.
        row = 5 + 4;
        out.Say(row, 40, to ? std::string(TrimRight(to->name)) : "NOMBRE");
        out.Say(row + 1, 40, to ? to->street : "DIRECCION");
        out.Say(row + 2, 40, to ? to->postal : "C.POSTAL  POBLACION");
        row += 4;
        out.Say(row, kCircularBodyColumn, std::string(Trim(s.place)) + ", " + s.date);
        ++row;
        out.Say(row, kCircularBodyColumn,
                "N/Ref.: " + s.file + " " +
                    (to ? Reference(to->family, to->declarant) : std::string("DECLA.")));
        // With an address and page_length 40, the body starts at row 17 with counter 18, which
        // leaves 28 - 18 = 10 lines on page 1.
        counter = to ? 18 : 17;
      } else {
        // Later pages start at row 3, which gives 28 - 9 = 19 lines each when page_length is 40.
        counter = 9;
      }
      row += 3;
    }
    out.Say(row, kCircularBodyColumn, line);
    ++row;
    ++counter;
  }
  // Only a letter of several pages numbers its last page, at the fixed row page_length - 9, which
  // is 31 for 40.
  if (page > 1) out.Say(s.page_length - 12 + 3, 40, page_number(page));
  out.FormFeed();
}

// ---- Labels -----------------------------------------------------------------

void LabelRow::Add(console::PrintOutput& out, const Addressee& to, int copies) {
  // Each copy is a label of its own, so the copies of one addressee may spread over two rows.
  for (int i = 0; i < copies; ++i) {
    lines_[0] += Pad(to.name, kLabelWidth);
    lines_[1] += Pad(to.street, kLabelWidth);
    lines_[2] += Pad(to.postal, kLabelWidth);
    lines_[3] += std::string(30, ' ') + Reference(to.family, to.declarant);
    if (++count_ == 2) {
      Print(out);
    } else {
      // Two blanks separate the first label of a row from the second.
      for (std::string& l : lines_) l += "  ";
    }
  }
}

void LabelRow::Print(console::PrintOutput& out) {
  const int row = out.row();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out.Say(row + static_cast<int>(i), 0, lines_[i]);
    lines_[i].clear();
  }
  out.FormFeed();
  count_ = 0;
}

void LabelRow::Finish(console::PrintOutput& out) {
  // An empty row prints nothing, so no blank page is ejected.
  if (count_ == 0) return;
  Print(out);
}

// ---- Selection by declarations ------------------------------------------------

Status SelectDeclarations(store::Table& l, const DeclarationSelection& s,
                          std::vector<Recipient>* out) {
  out->clear();
  // Unfinished means ELEDECLAR blank, or ELEDECLAR "0" with PATIMPRES "0 ", or PATIMPRES blank;
  // padding to 1 and 2 makes short values compare.
  auto unfinished = [&l] {
    const std::string ele = Pad(l.GetString(lista::ELEDECLAR), 1);
    const std::string pat = Pad(l.GetString(lista::PATIMPRES), 2);
    return ele == " " || (ele == "0" && pat == "0 ") || pat == "  ";
  };
  auto meets = [&] {
    // Both flags take every record, and neither takes none.
    if (s.unfinished && s.finished) return true;
    if (s.unfinished) return unfinished();
    if (s.finished) return !unfinished();
    return false;
  };
  // Soft seek lands on the first family at or after s.from even when s.from has no record. It is
  // turned off before the status is checked, so it never stays on.
  l.SetSoftSeek(true);
  Status st = l.Seek(store::FamilyKey(s.from));
  l.SetSoftSeek(false);
  LIBRATEX_RETURN_IF_ERROR(st);
  int last = -1;
  while (!l.Eof()) {
    const int family = static_cast<int>(l.GetNumber(lista::RENTANUM));
    // Stops at the first family past s.to, relying on the records being in family order.
    if (family > s.to) break;
    // A record failing the condition is skipped and the next one of the same family tried. The
    // first that meets it stands for the family, and the records after it are taken untested.
    if (family == last || !meets()) {
      LIBRATEX_RETURN_IF_ERROR(l.Skip(1));
      continue;
    }
    last = family;
    const int declarant = static_cast<int>(l.GetNumber(lista::DECLANUM));
    // With first_only off that record itself is left out, so family 3 gives 3/1 and 3/2.
    if (s.first_only) out->push_back({family, declarant});
    // The records after it in the family, each a declarant of its own.
    while (true) {
      LIBRATEX_RETURN_IF_ERROR(l.Skip(1));
      // Ends on the next family's first record or at the end, where the outer loop carries on.
      if (l.Eof() || static_cast<int>(l.GetNumber(lista::RENTANUM)) != family) break;
      if (!s.first_only) out->push_back({family, static_cast<int>(l.GetNumber(lista::DECLANUM))});
    }
  }
  return Status::OK();
}

}  // namespace libratex::office
