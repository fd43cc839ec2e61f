/*
 * Reads, writes and checks the family counter kept in a fixed span of the TEXTO field of RENTEXTO,
 * and reads family numbers from the RENTANUM column of LISTA17. ParseCounter accepts only leading
 * blanks followed by digits. FamilyNumberOf strips trailing blanks before parsing and then applies
 * ValidFamilyNumber. HighestFamilyNumber and CountFamilies move the record pointer of the table
 * the caller passes in. CheckFamilyNumbers opens both tables read-only on its own and appends one
 * Spanish line per problem.
 */
#include "store/family_counter.h"

#include <cmath>
#include <memory>
#include <string>

#include "store/layouts.h"
#include "store/reservation.h"

namespace libratex::store {
namespace {

// A right-aligned number: blanks, then at least one digit, then nothing.
bool ParseCounter(std::string_view text, int* n) {
  // Leading blanks are skipped and anything after the first non-blank must be a digit, so trailing
  // blanks are rejected: " 42" gives 42, while "4 2", "-49", "" and "   " give false.
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  int v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *n = v;
  return true;
}

std::string CounterText(const Table& texto) {
  std::string t = texto.GetString("TEXTO");
  // Padding with blanks to kRentextoTextWidth gives substr the counter's columns to take even when
  // the stored text comes back shorter.
  t.resize(kRentextoTextWidth, ' ');
  return t.substr(kFamilyCounterOffset, kFamilyCounterWidth);
}

// For a message: the bytes as they are when plain ASCII, '?' otherwise.
std::string Shown(std::string_view raw) {
  std::string out;
  // Each byte outside 0x20..0x7E, including each byte of a non-ASCII character, becomes one '?'.
  for (unsigned char c : raw) out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return out;
}

bool FamilyNumberOf(const Table& lista, int* n) {
  std::string raw(lista.Raw(lista.FieldPos("RENTANUM")));
  while (!raw.empty() && raw.back() == ' ') raw.pop_back();
  // The trailing blanks are removed first because ParseCounter rejects them; a number passes only
  // if ValidFamilyNumber also accepts it.
  return ParseCounter(raw, n) && ValidFamilyNumber(*n);
}

}  // namespace

int ReadFamilyCounter(const Table& texto, bool* valid) {
  int n = 0;
  *valid = ParseCounter(CounterText(texto), &n) && n >= 0 && n <= kLastFamily;
  return *valid ? n : 0;
}

Status WriteFamilyCounter(Table& texto, int n) {
  if (n < 0 || n > kLastFamily)
    return Status::InvalidArgument("contador de familias imposible: " + std::to_string(n))
        .WithFile(texto.Path());
  std::string t = texto.GetString("TEXTO");
  t.resize(kRentextoTextWidth, ' ');
  std::string digits = std::to_string(n);
  // The number is right-aligned in the counter's span with blank padding, so 7 is written as two
  // blanks followed by "7" when the width is 3.
  t.replace(kFamilyCounterOffset, kFamilyCounterWidth,
            std::string(kFamilyCounterWidth - digits.size(), ' ') + digits);
  LIBRATEX_RETURN_IF_ERROR(texto.SetString("TEXTO", t));
  return texto.Flush();
}

Status HighestFamilyNumber(Table& lista, int* highest) {
  *highest = 0;
  // The index keys on the number as three characters, so among possible
  // numbers the last in index order is the highest; impossible ones ("-49",
  // "***") may sort anywhere and are passed over.
  Status s = lista.GoBottom();
  // The scan walks backwards from the bottom of the active index and stops at the first record
  // whose number is possible. If none is found, the status of the last move is returned with
  // *highest still 0.
  while (s.ok() && !lista.Bof() && !lista.Eof()) {
    int n = 0;
    if (FamilyNumberOf(lista, &n)) {
      *highest = n;
      return Status::OK();
    }
    s = lista.Skip(-1);
  }
  return s;
}

Status CountFamilies(Table& lista, int* count) {
  *count = 0;
  // seen is indexed directly by each accepted number, so a number found on several records counts
  // once: records numbered 5, 5 and 12 give a count of 2.
  std::vector<bool> seen(kLastFamily + 1, false);
  Status s = lista.GoTop();
  for (; s.ok() && !lista.Eof(); s = lista.Skip(1)) {
    int n = 0;
    if (FamilyNumberOf(lista, &n) && !seen[static_cast<std::size_t>(n)]) {
      seen[static_cast<std::size_t>(n)] = true;
      ++*count;
    }
  }
  return s;
}

Status CheckFamilyNumbers(Env* env, const std::string& dir, std::vector<std::string>* problems) {
  TableOptions read_only;
  read_only.read_only = true;
  int highest = 0;
  std::unique_ptr<Table> lista;
  // If LISTA17 cannot be opened or has no RENTANUM column, the scan is skipped, highest stays 0,
  // and the counter is still checked.
  if (Table::Open(env, dir + "/LISTA17.DBF", read_only, &lista).ok() &&
      lista->FieldPos("RENTANUM") != 0) {
    // Only an error status from ReadConsistent ends the check early; impossible numbers only add
    // lines to problems.
    Status s = lista->ReadConsistent([&]() -> Status {
      Status rs = lista->GoTop();
      for (; rs.ok() && !lista->Eof(); rs = lista->Skip(1)) {
        std::string raw(lista->Raw(lista->FieldPos("RENTANUM")));
        // A RENTANUM field that is all blanks is neither counted nor reported.
        if (raw.find_first_not_of(' ') == std::string::npos) continue;  // a blank record
        int n = 0;
        if (FamilyNumberOf(*lista, &n)) {
          if (n > highest) highest = n;
        } else {
          problems->push_back("LISTA17.DBF: registro " + std::to_string(lista->RecNo()) +
                              ": número de familia imposible (\"" + Shown(raw) +
                              "\"); los números van de 1 a 998");
        }
      }
      return rs;
    });
    if (!s.ok()) return s;
  }
  std::unique_ptr<Table> texto;
  // If RENTEXTO cannot be opened, lacks TEXTO, or cannot reach the counter record, the function
  // returns OK and reports nothing about the counter.
  if (!Table::Open(env, dir + "/RENTEXTO.DBF", read_only, &texto).ok() ||
      texto->FieldPos("TEXTO") == 0 || !texto->GoTo(kFamilyCounterRecord).ok())
    return Status::OK();
  bool valid = false;
  // Only the validity flag is used. The message quotes the raw counter text and names highest, the
  // largest possible number from the scan, as the value that will replace it.
  ReadFamilyCounter(*texto, &valid);
  if (!valid)
    problems->push_back("RENTEXTO.DBF: registro 1: contador de familias dañado (\"" +
                        Shown(CounterText(*texto)) +
                        "\"); la próxima alta lo repone con el número más alto de LISTA17.DBF (" +
                        std::to_string(highest) + ")");
  return Status::OK();
}

}  // namespace libratex::store
