// `libratex-tool revisar` on a real office: the text pages, the PDF that
// holds the same lines, and the refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/table.h"
#include "tax/office_fixture.h"

namespace libratex::review {
namespace {

namespace fs = std::filesystem;

// Runs cmd through the shell with stderr merged, appending to out rather than replacing it.
// Returns the exit status, or -1 when the pipe cannot open or the command does not exit normally.
int Shell(const std::string& cmd, std::string* out) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A line with its runs of blanks made one: pdftotext places words by their
// position on the sheet, and may count the blanks between them differently.
std::string Words(std::string line) {
  // Leading blanks go too: "  a   b " becomes "a b".
  std::string out;
  for (char c : line)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds a small office in a fresh temporary directory, then closes it so that the tool, a
// separate process, opens the tables itself.
class RevisarTool : public tax::testing::OfficeTest {
 protected:
  RevisarTool() : OfficeTest("/tmp/review_tool_XXXXXX") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OfficeTest::SetUp());
    // Family 7, the wage earner of Madrid, finished ("I"): quota 829.64.
    // Family 8 was never finished.
    Add(7, 0, "I");
    Add(7, 1, "I");
    Add(8, 0, " ");
    Add(8, 1, " ");
    store::Table& t = office_.RENTA17();
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", 7).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", 1).ok());
    ASSERT_TRUE(t.SetString("APARTADO", "A ").ok());
    ASSERT_TRUE(t.SetNumber("ELEMENTO", 1).ok());
    ASSERT_TRUE(t.SetString("TEXTO", "EMPRESA").ok());
    ASSERT_TRUE(t.SetNumber("VALOR2", 4000).ok());
    ASSERT_TRUE(t.SetNumber("VALOR4", 30000).ok());
    ASSERT_TRUE(t.SetNumber("VALOR10", 1905).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
    ASSERT_TRUE(office_.Close().ok());
    // The tool is run from the build's binary directory, not from the path.
    tool_ = std::string(LIBRATEX_BINARY_DIR) + "/libratex-tool";
  }
  // Appends one LISTA17 record with fixed identity fields; only the family, declarant number and
  // ELEDECLAR state vary between calls.
  void Add(int family, int d, const char* state) {
    store::Table& t = office_.LISTA17();
    ASSERT_TRUE(store::ADDREC(t));
    ASSERT_TRUE(t.SetNumber("RENTANUM", family).ok());
    ASSERT_TRUE(t.SetNumber("DECLANUM", d).ok());
    ASSERT_TRUE(t.SetNumber("COMUNIDAD", 12).ok());
    ASSERT_TRUE(t.SetString("CONYUCLA", " ").ok());
    ASSERT_TRUE(t.SetString("DECLANAC", "19800301").ok());
    ASSERT_TRUE(t.SetString("DECLANOM", "LOPEZ MARTIN, ANA").ok());
    ASSERT_TRUE(t.SetString("ELEDECLAR", state).ok());
    ASSERT_TRUE(t.Flush().ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  }
  std::string tool_;
};

TEST_F(RevisarTool, TextAndPdfHoldTheSameLines) {
  std::string out;
  const std::string txt = dir_ + "/revision.txt";
  // The run gives no declarant number, yet the heading checked below must be declarant 1's page 1
  // with the family padded to 007.
  ASSERT_EQ(Shell(tool_ + " revisar " + dir_ + " 7 --texto " + txt, &out), 0) << out;
  const std::string text = Slurp(txt);
  // Heading of every page, the result of page 16 and of the summary.
  EXPECT_NE(text.find("RENTA : 007/ 1.- DECLAR. LOPEZ MARTIN, ANA  PAGINA 1\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("PAGINA L3"), std::string::npos);
  EXPECT_NE(text.find("RESULTADO DE LA DECLARACION"), std::string::npos);
  EXPECT_NE(text.find("     829.64\n"), std::string::npos);

  // When pdftotext -v does not exit with 0, the PDF half is skipped rather than failed.
  if (Shell("pdftotext -v", &out) != 0) GTEST_SKIP() << "sin pdftotext";
  const std::string pdf = dir_ + "/revision.pdf";
  out.clear();
  // This run names declarant 1 explicitly, and its lines must still match the text run, which
  // named none.
  ASSERT_EQ(Shell(tool_ + " revisar " + dir_ + " 7 1 --pdf " + pdf, &out), 0) << out;
  out.clear();
  ASSERT_EQ(Shell("pdftotext -layout -enc UTF-8 " + pdf + " " + dir_ + "/pdf.txt", &out), 0) << out;
  std::vector<std::string> pdf_lines;
  {
    std::istringstream in(Slurp(dir_ + "/pdf.txt"));
    for (std::string line; std::getline(in, line);) {
      // pdftotext ends each sheet with a form feed and may indent the lines.
      line.erase(0, line.find_first_not_of(" \f"));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // Blank lines and sheet breaks carry no words, so only lines with text are compared.
      if (!line.empty()) pdf_lines.push_back(Words(line));
    }
  }
  std::vector<std::string> text_lines;
  {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      line.erase(0, line.find_first_not_of(' '));
      // Blank lines and lines made only of dashes are dropped from the text side, so the PDF must
      // hold just the remaining lines.
      if (!line.empty() && line.find_first_not_of('-') != std::string::npos)
        text_lines.push_back(Words(line));
    }
  }
  // Both sides are compared in order, line for line, after Words has collapsed their blanks.
  EXPECT_EQ(pdf_lines, text_lines);
}

TEST_F(RevisarTool, RefusesWhatItCannotReviewOrWrite) {
  // Each case gives the arguments after the office directory, the expected exit status and a
  // fragment the output must contain.
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  // Only the missing output option exits with 2. Every other refusal exits with 1: an unfinished,
  // absent or invalid family, a missing declaration, or an output that cannot be written.
  const std::vector<Case> cases = {
      {"8 --texto " + dir_ + "/x.txt", 1, "inacabada"},
      {"9 --texto " + dir_ + "/x.txt", 1, "no existe la familia 9"},
      {"7 2 --texto " + dir_ + "/x.txt", 1, "no tiene la declaración 2"},
      {"7 --texto /nonexistent-dir/x.txt", 1, "no se pudo escribir"},
      {"7 --pdf /nonexistent-dir/x.pdf", 1, "no existe"},
      {"7", 2, "indique --pdf"},
      {"0 --texto x", 1, "número de familia no válido"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Shell(tool_ + " revisar " + dir_ + " " + c.args, &out), c.status) << c.args << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
  }
  // None of the refused text runs may leave x.txt behind in the office directory.
  EXPECT_FALSE(fs::exists(dir_ + "/x.txt"));
}

}  // namespace
}  // namespace libratex::review
