// Two stations invoicing at once, as two real processes on one office.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "entry/test_office.h"
#include "office/invoices.h"

namespace libratex::office {
namespace {

using entry::testing::ReadTable;
using entry::testing::Station;

constexpr int kEach = 30;

// Runs `body` in a child once the gate opens (EOF on gate[0]); the child
// writes a one-line report on its pipe and exits.  An alarm ends a child that
// would hang, so the test never does.
struct Child {
  pid_t pid = -1;
  int report = -1;
};

Child Spawn(const int gate[2], const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  Child c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::alarm(120);
    ::close(out[0]);
    ::close(gate[1]);
    char b;
    (void)!::read(gate[0], &b, 1);
    std::string r;
    try {
      r = body();
    } catch (const std::exception& e) {
      r = std::string("!") + e.what();
    }
    (void)!::write(out[1], r.data(), r.size());
    ::close(out[1]);
    ::_exit(0);
  }
  ::close(out[1]);
  c.report = out[0];
  return c;
}

// Reads the report to its end, then reaps the child (which has closed its
// pipe, so it is exiting).
std::string Collect(Child& c) {
  std::string r;
  char buf[256];
  ssize_t n;
  while ((n = ::read(c.report, buf, sizeof buf)) > 0) r.append(buf, static_cast<size_t>(n));
  ::close(c.report);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r += "!exit";
  return r;
}

class TwoInvoicingStations : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = entry::testing::MakeTempDir("invoicing");
    entry::testing::WriteOffice(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// Each station issues kEach invoices, one line each, for families of its
// own, as fast as it can: every number is given once, they run from 1
// without a gap, and the counter ends at the last.
TEST_F(TwoInvoicingStations, NumbersAreDistinctWithoutGaps) {
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  auto station = [this](int first_family) {
    return [this, first_family] {
      Station s(dir_);
      std::string r;
      for (int i = 0; i < kEach; ++i) {
        const int family = first_family + i;
        InvoiceCounter c;
        Status st = GiveInvoiceNumber(
            s.office().TEXTO(), s.office().RENTA17(), 0, "20180115",
            [&](int n) {
              uint32_t rec = 0;
              return StoreInvoiceRecord(s.office().RENTA17(), &rec, family, 1, kLineCode,
                                        LineText(n, "20180115", {"HONORARIOS", '+', '+', 100}),
                                        100);
            },
            &c);
        r += st.ok() ? "." : "!" + st.ToString();
      }
      return r;
    };
  };
  Child a = Spawn(gate, station(1));
  Child b = Spawn(gate, station(1 + kEach));
  ::close(gate[0]);
  ::close(gate[1]);
  const std::string ra = Collect(a);
  const std::string rb = Collect(b);
  EXPECT_EQ(ra, std::string(kEach, '.'));
  EXPECT_EQ(rb, std::string(kEach, '.'));

  std::map<int, int> family_of;  // number -> family
  for (const auto& r : ReadTable(dir_, "RENTA17.DBF")) {
    ASSERT_FALSE(r.deleted);
    ASSERT_EQ(r["CLAVE"], "FA");
    const int n = LineNumber(r["TEXTO"]);
    EXPECT_TRUE(family_of.emplace(n, std::stoi(r["RENTANUM"])).second)
        << "number " << n << " given twice";
  }
  ASSERT_EQ(family_of.size(), static_cast<std::size_t>(2 * kEach));
  EXPECT_EQ(family_of.begin()->first, 1);
  EXPECT_EQ(family_of.rbegin()->first, 2 * kEach);
  const auto texts = ReadTable(dir_, "RENTEXTO.DBF");
  EXPECT_EQ(texts.at(kInvoiceCounterRecord - 1)["TEXTO"].substr(0, 12), "  6020180115");
  // The family counter beside it was never touched.
  EXPECT_EQ(texts.at(0)["TEXTO"].substr(60, 3), "  0");
}

}  // namespace
}  // namespace libratex::office
