// Circular letters and address labels: the circular's file and name, its
// text as the page takes it, the scratch table RENCIRCU, the addressee of a
// declarant, the letter (IMPRCIRC), the label rows (IMPRETIQ) and the
// selection by declarations.  The screens are in circular_screens.cpp.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/printer.h"
#include "store/office.h"
#include "store/table.h"

namespace libratex::office {

// A circular's name: 1-8 characters of these, stored as NAME.TXT in the office.
inline constexpr std::string_view kCircularNameChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
inline constexpr int kCircularNameWidth = 8;
// The body of a letter is printed from column 10 of an 80-column page: its
// lines are at most 70 wide, wrapped between words (never cut).
inline constexpr int kCircularBodyColumn = 10;
inline constexpr int kCircularWidth = 70;
// The editor's window is narrower, so an edited circular never wraps on paper.
inline constexpr int kCircularEditWidth = 60;
// Labels: two across, 35 wide, two blanks between, one row of four lines a page.
inline constexpr int kLabelWidth = 35;
inline constexpr int kLabelRowLength = 6;

// The name typed, blanks at both ends removed, when every character is
// allowed; "" when it is not (or is empty).
std::string CircularName(std::string_view typed);
// NAME.TXT.
std::string CircularFile(std::string_view name);

// The lines of a circular file as CP850, whatever it was written in: UTF-8
// (when the bytes are UTF-8 with something beyond ASCII), Windows 1252 (when
// its Spanish letters outnumber those of CP850), else CP850, this program's
// own.  CR LF, LF or CR end lines; tabs become blanks to the next multiple
// of eight; other control bytes (escape sequences that would drive the
// printer) become blanks; a final end-of-file byte is dropped.
std::vector<std::string> CircularText(std::string_view bytes);
// The file's bytes for `lines` (CP850): each line ended by CR LF.
std::string CircularFileBytes(const std::vector<std::string>& lines);
// Reads a circular file; NotFound naming it when it is missing.
store::Status ReadCircular(store::Env* env, const std::string& path,
                           std::vector<std::string>* lines);

// The lines of the letter's body: `text` wrapped to kCircularWidth, trailing
// blanks off, empty lines at the end left out.
std::vector<std::string> BodyLines(const std::vector<std::string>& text);

// RENCIRCU, one record a body line.  One table for the office, opened
// exclusively by the station printing (the office utilities let one station
// in at a time; a station that finds it open elsewhere is told so, naming
// the file), created when missing, left empty when closed.
class CircularScratch {
 public:
  static constexpr const char* kFile = "RENCIRCU.DBF";
  // Opens it (creating it when missing) and empties it.
  static store::Status Open(store::Office& office, std::unique_ptr<CircularScratch>* out);
  ~CircularScratch();
  // Loads the body lines of `text`, one record each.
  store::Status Load(const std::vector<std::string>& text);
  // The lines back, in record order.
  store::Status Lines(std::vector<std::string>* lines);
  // Empties and closes the table.
  store::Status Close();

 private:
  explicit CircularScratch(std::unique_ptr<store::Table> table) : table_(std::move(table)) {}
  std::unique_ptr<store::Table> table_;
};

// Whom a letter or label goes to: the declarant's name and the family's
// address (its first record), each address line joined by single blanks and
// cut to 35.
struct Addressee {
  int family = 0;
  int declarant = 0;
  std::string name;  // DECLANOM as stored, 35 wide
  std::string street;
  std::string postal;
};
store::Status ReadAddressee(store::Table& lista, int family, int declarant, Addressee* to);
// The reference "fff/d".
std::string Reference(int family, int declarant);

// What every letter of a run shares.
struct LetterSettings {
  std::array<std::string, 6> header;  // MMEMLINEA1-6, CP850
  bool print_header = false;          // MMEMCABE "+"
  std::string place;                  // MMEMLUGAR
  std::string date;                   // as printed after the place
  std::string file;                   // NAME.TXT
  int page_length = 66;
  // Off for a copy shown on the screen: the header lines without the
  // printer's codes of style.
  bool printer_codes = true;
};

// IMPRCIRC: one letter of `body` to `to`, or the test copy with placeholders
// for the address when `to` is null.  Ejects its last page.
void PrintLetter(console::PrintOutput& out, const LetterSettings& s,
                 const std::vector<std::string>& body, const Addressee* to);
// The bytes that set the printer up for letters and for labels.
std::string LetterSetUp(int page_length);
std::string LabelSetUp();

// IMPRETIQ: labels gathered two to a row; a full row is printed (four lines
// from the current row, column 0) and its page ejected.
class LabelRow {
 public:
  void Add(console::PrintOutput& out, const Addressee& to, int copies);
  // Prints a row left half full, and ejects.
  void Finish(console::PrintOutput& out);

 private:
  void Print(console::PrintOutput& out);
  std::array<std::string, 4> lines_;
  int count_ = 0;
};

// The selection by declarations.
struct DeclarationSelection {
  int from = 0;
  int to = 999;
  bool first_only = true;  // "Sólo 1er. Declar."
  bool unfinished = true;  // "Declar.Inacabadas"
  bool finished = true;    // "Declar. Acabadas"
};
struct Recipient {
  int family = 0;
  int declarant = 0;
};
// The declarants the selection prints for, in family order.
store::Status SelectDeclarations(store::Table& lista, const DeclarationSelection& s,
                                 std::vector<Recipient>* out);

}  // namespace libratex::office
