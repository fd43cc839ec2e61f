/*
 * Tests the delivered-file builder two ways: against the real sources kept under data/, and
 * against small sources built in the test itself. The Cp850 test checks both conversion and
 * refusal. The lint tests parse a source and then run LintTexts, breaking a clean Skeleton one way
 * per case. The table test writes RENTEXTO into a MemEnv, opens it through the table layer and
 * seeks codes that differ only in case. The last test builds every file on disk and has a Python
 * dbfread script read them back, passing only if the script prints exactly "OK".
 */
#include "store/delivered.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/office.h"
#include "store/table.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

// LIBRATEX_SOURCE_DIR must be defined at compile time; the tests read the same sources the build
// delivers.
const std::string kSourceDir = std::string(LIBRATEX_SOURCE_DIR) + "/data";

// A failed read is recorded as a non-fatal failure naming the file, and the possibly empty string
// is still returned, so the caller goes on and fails on its own checks.
std::string ReadSource(const std::string& name) {
  std::string data;
  EXPECT_OK(Env::Default()->ReadFileToString(kSourceDir + "/" + name, &data)) << name;
  return data;
}

// Matches substrings, so a case only needs a fragment of the reported line, such as the code "X1"
// or "maximo 78".
bool Mentions(const std::vector<std::string>& problems, const std::string& needle) {
  for (const auto& p : problems) {
    if (p.find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST(Cp850, SpanishLettersMapToTheirBytesAndForeignOnesAreRefused) {
  std::string out;
  ASSERT_OK(Utf8ToCp850("añoÁ¿¡ºç╔", &out));
  EXPECT_EQ(out, "a\xA4o\xB5\xA8\xAD\xA7\x87\xC9");
  // The euro sign has no code page 850 form, so the whole conversion fails rather than dropping
  // the character.
  EXPECT_FALSE(Utf8ToCp850("precio 10 €", &out).ok());
  EXPECT_FALSE(Utf8ToCp850("\xC3", &out).ok());  // cut in the middle
}

TEST(TextsLint, DeliveredScreenTextsAreClean) {
  TextsSource texts;
  ASSERT_OK(ParseTextsSource(ReadSource("rentexto.txt"), &texts));
  const auto problems = LintTexts(texts);
  for (const auto& p : problems) ADD_FAILURE() << p;
  // Sixteen office records plus at least one whole 18-record screen.
  EXPECT_GE(texts.records.size(), 16u + 18u);
}

// A valid source to break one way at a time: every code the program seeks,
// as placeholders.
std::string Skeleton() {
  // One concept line with all four '|'-separated columns, so the concepts section parses.
  std::string s = "@@concepts\nHONORARIOS|+|+|60\n";
  for (const char* c :
       {"0",  "A",  "B",  "C1", "C2", "D1", "D2", "D4", "D5", "D6", "E2", "E3", "E4", "E5",
        "F2", "F3", "F4", "F5", "J1", "J2", "J3", "J4", "M1", "M2", "M3", "M4", "M5", "M6",
        "M9", "OD", "DC", "DA", "p0", "a",  "b",  "c",  "c1", "d",  "e",  "h",  "k",  "dc"}) {
    // A title plus 17 blank lines gives exactly the 18 records a screen must have.
    s += std::string("@@screen ") + c + "\nTITULO\n@@blank 17\n";
  }
  // Screen "1" gets two whole runs (36 records). Run "ca" has 201 records and "ES" has 49; the
  // "clean" case below expects no problem, so these lengths pass the minimum-length check.
  s += "@@screen 1\nUNO\n@@blank 17\nDOS\n@@blank 17\n@@lines ca\n@@blank 201\n";
  s += "@@lines ES\n@@blank 49\n";
  return s;
}

TEST(TextsLint, FindsEachKindOfFault) {
  struct Case {
    const char* name;
    std::string source;
    const char* expected;  // part of the problem reported; "" = clean
  };
  // Each faulty case appends one bad block to the clean skeleton. "short screen" has 1 + 16 = 17
  // records, and "long line" has 79 bytes. "missing code" uses a source holding only screen A, so
  // "0" padded to '0 ' is reported absent.
  const Case cases[] = {
      {"clean", Skeleton(), ""},
      {"short screen", Skeleton() + "@@screen X1\nTITULO\n@@blank 16\n", "X1"},
      {"long line", Skeleton() + "@@lines L1\n" + std::string(79, '-') + "\n", "maximo 78"},
      {"missing code", "@@screen A\nT\n@@blank 17\n", "falta el código '0 '"},
      {"empty block", Skeleton() + "@@lines zz\n", "vacío"},
      {"control character", Skeleton() + "@@lines zz\na\tb\n", "control"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextsSource texts;
    ASSERT_OK(ParseTextsSource(c.source, &texts));
    const auto problems = LintTexts(texts);
    // An empty expectation means any problem at all fails the case, with each problem shown.
    if (std::string(c.expected).empty()) {
      for (const auto& p : problems) ADD_FAILURE() << p;
    } else {
      EXPECT_TRUE(Mentions(problems, c.expected));
    }
  }
  TextsSource texts;
  // A screen directive without its code, a text line before any block, and a concept line without
  // '|' columns are parse errors, not lint problems.
  EXPECT_FALSE(ParseTextsSource("@@screen\nT\n", &texts).ok());
  EXPECT_FALSE(ParseTextsSource("texto suelto\n", &texts).ok());
  EXPECT_FALSE(ParseTextsSource("@@concepts\nSIN COLUMNAS\n", &texts).ok());
}

// Codes that differ only in letter case are different screens: the index
// must keep them apart, and the office records must stay out of every run.
TEST(TextsTable, CaseDistinctCodesAndOfficeRecords) {
  TextsSource texts;
  ASSERT_OK(ParseTextsSource(ReadSource("rentexto.txt"), &texts));
  MemEnv env;
  ASSERT_OK(env.CreateDir("d"));
  ASSERT_OK(WriteRentexto(&env, "d/RENTEXTO.DBF", texts));
  std::unique_ptr<Table> t;
  ASSERT_OK(Table::Open(&env, "d/RENTEXTO.DBF", TableOptions{}, &t));
  ASSERT_OK(OpenOrCreateIndexes(&env, "d", *t, RentextoLayout()));
  // "c " is the one-character code c padded with a blank. "C1" and "c1" must each be found with
  // their own CLAVE, so the index keeps letter case apart.
  for (const char* code : {"RO", "ro", "c ", "C1", "c1"}) {
    ASSERT_OK(t->Seek(code));
    ASSERT_TRUE(t->Found()) << code;
    EXPECT_EQ(t->GetString("CLAVE"), code);
  }
  ASSERT_OK(t->SetOrder(0));
  ASSERT_OK(t->GoTo(kFamilyCounterRecord));
  // The family counter is written as zero, right-aligned in its three-byte field.
  EXPECT_EQ(t->GetString("TEXTO").substr(kFamilyCounterOffset, kFamilyCounterWidth), "  0");
}

// The delivered tables as another dBASE reader sees them.
TEST(DeliveredFiles, ReadBackByAnIndependentReader) {
  char dir_template[] = "/tmp/libratex-delivered-XXXXXX";
  // mkdtemp replaces the X's in place, so dir_template becomes the new directory's name.
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string out = dir_template;
  std::vector<std::string> problems;
  Status st = BuildDelivered(Env::Default(), kSourceDir, out, &problems);
  ASSERT_OK(st);

  // The script sits inside the output directory, so remove_all takes it away too.
  const std::string script = out + "/check.py";
  ASSERT_OK(Env::Default()->WriteStringToFile(script, R"(
import sys
from dbfread import DBF
d = sys.argv[1]
texto = list(DBF(d + '/RENTEXTO.DBF', encoding='cp850', char_decode_errors='strict'))
assert texto[0]['TEXTO'][60:63] == '  0', repr(texto[0]['TEXTO'])
assert all(r['CLAVE'] == '' for r in texto[:16])
assert any(r['CLAVE'] == '0' and r['TEXTO'] == 'DATOS DE RENTA' for r in texto)
assert any('Capital inmobiliario' in r['TEXTO'] for r in texto)
tabla = list(DBF(d + '/RENTABLA.DBF', encoding='cp850'))
mod = [r for r in tabla if r['CLAVE'] == '3']
agr = [r for r in tabla if r['CLAVE'] == '7']
assert len(mod) == 82 and 1 <= len(agr) <= 17, (len(mod), len(agr))
m = [r for r in mod if r['IAE'] == '---'][0]
assert m['EXCESO'] == 40000 and m['TEXTO1'] == 'Pers.asalariado' and m['NUMERO1'] == 5500
assert agr[0]['NUMERO1'] == 0.13 and agr[0]['NUMERO2'] == 0.23
lista = DBF(d + '/LISTA17.RES')
renta = DBF(d + '/RENTA17.RES')
assert len(lista.field_names) >= 256 and len(list(lista)) == 0
assert renta.field_names[10] == 'VALOR1' and renta.field_names[79] == 'VALOR70'
print('OK')
)"));
  // stderr is merged into the pipe, so a Python traceback appears in the compared output. timeout
  // stops a hung interpreter after 60 seconds.
  const std::string command = "timeout 60 /usr/bin/python3 " + script + " " + out + " 2>&1";
  // pclose as the deleter waits for the child when the pipe goes out of scope.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buf{};
  while (fgets(buf.data(), buf.size(), pipe.get()) != nullptr) output += buf.data();
  // A failed assertion, a missing dbfread module or any extra print makes the output differ from
  // the single line "OK".
  EXPECT_EQ(output, "OK\n");
  std::filesystem::remove_all(out);
}

}  // namespace
}  // namespace libratex::store
