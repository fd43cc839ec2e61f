// Two stations as two real processes on one office directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "entry/cover_data.h"
#include "entry/family_select.h"
#include "entry/test_office.h"
#include "store/reservation.h"

namespace libratex::entry {
namespace {

using testing::ReadLista17;
using testing::Station;

constexpr int kFamilies = 12;

// Runs `body` in a child process once the parent opens the gate; the child
// writes its report (bytes) to the returned pipe and exits.  It can never
// hang: an alarm ends it.
struct Child {
  pid_t pid = -1;
  int report = -1;
};

// With `hold`, the child stays alive after its report, holding what it
// reserved, until the parent closes hold[1]: a station that ends gives its
// families back.
Child Spawn(const int gate[2], const std::function<std::string()>& body,
            const int* hold = nullptr) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  Child c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::alarm(30);
    ::close(out[0]);
    ::close(gate[1]);
    if (hold) ::close(hold[1]);
    char b;
    (void)!::read(gate[0], &b, 1);  // EOF when the parent opens the gate
    std::string r;
    try {
      r = body();
    } catch (const std::exception& e) {
      r = std::string("!") + e.what();
    } catch (...) {
      r = "!";
    }
    (void)!::write(out[1], r.data(), r.size());
    ::close(out[1]);
    if (hold)
      while (::read(hold[0], &b, 1) > 0) {
      }
    ::_exit(0);
  }
  ::close(out[1]);
  c.report = out[0];
  return c;
}

// Reads a child's report (until the child closes its end).
std::string ReadReport(Child& c) {
  std::string r;
  char buf[256];
  ssize_t n;
  while ((n = ::read(c.report, buf, sizeof buf)) > 0) r.append(buf, static_cast<size_t>(n));
  ::close(c.report);
  c.report = -1;
  return r;
}

// Reads a child's report and reaps it, killing it after a time limit.
std::string Collect(Child& c) {
  std::string r = c.report >= 0 ? ReadReport(c) : std::string();
  int status = 0;
  for (int i = 0; i < 400; ++i) {
    if (::waitpid(c.pid, &status, WNOHANG) == c.pid) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(c.pid, SIGKILL);
  ::waitpid(c.pid, &status, 0);
  return r + "!timeout";
}

class TwoStationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("stations");
    testing::WriteOffice(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Starts two stations running `body` at the same moment; their reports.
  // Both stay alive (holding what they reserved) until both have reported.
  std::pair<std::string, std::string> Race(const std::function<std::string(Station&)>& body) {
    int gate[2], hold[2];
    if (::pipe(gate) != 0 || ::pipe(hold) != 0) throw std::runtime_error("pipe");
    auto run = [this, &body] {
      // The station stays open until the child exits.
      Station* s = new Station(dir_);
      return body(*s);
    };
    Child a = Spawn(gate, run, hold);
    Child b = Spawn(gate, run, hold);
    ::close(gate[0]);
    ::close(gate[1]);  // both read EOF now
    ::close(hold[0]);
    std::string ra = ReadReport(a);
    std::string rb = ReadReport(b);
    ::close(hold[1]);  // both have reported: let them go
    Collect(a);
    Collect(b);
    return {ra, rb};
  }
  std::string dir_;
};

TEST_F(TwoStationsTest, ExactlyOneStationReservesEachFamily) {
  {
    Station s(dir_);
    for (int n = 1; n <= kFamilies; ++n) {
      Program& p = s.Start("+");
      p.session.family.MNUMERO = 999;
      ASSERT_TRUE(NewFamilyNumber(p));
    }
    // New families are born reserved: free them as leaving the menu would.
    for (int n = 1; n <= kFamilies; ++n)
      ASSERT_TRUE(store::ReleaseFamily(s.office().LISTA17(), s.office().family_locks(), n, 0).ok());
  }
  // Each station asks for every family in turn; a refused one is left with
  // "-" and the next asked.  The report: one letter per family, W won.
  auto [a, b] = Race([](Station& s) {
    std::string r;
    for (int n = 1; n <= kFamilies; ++n) {
      Program& p = s.Start(std::to_string(n) + "<Enter>-");
      p.ui.MOPCION = "1";
      r += F_RENTA(p) == "1" ? "W" : "L";
    }
    return r;
  });
  ASSERT_EQ(a.size(), static_cast<size_t>(kFamilies)) << a;
  ASSERT_EQ(b.size(), static_cast<size_t>(kFamilies)) << b;
  for (int i = 0; i < kFamilies; ++i)
    EXPECT_NE(a[i], b[i]) << "family " << i + 1 << ": " << a << " / " << b;
  for (const auto& r : ReadLista17(dir_))
    if (r["DECLANUM"] == "0") {
      EXPECT_EQ(r["CARACTER"], "R");
    }
}

// A reservation lasts as long as the station that made it: refused while
// that station lives, taken over at once (with a notice) when it was
// killed.  The other station is a real process; it reports once it holds
// the family and then waits, so nothing here depends on timing.
TEST_F(TwoStationsTest, AReservationLastsAsLongAsItsStation) {
  {
    Station s(dir_);
    Program& p = s.Start("+");
    p.session.family.MNUMERO = 999;
    ASSERT_TRUE(NewFamilyNumber(p));
    ASSERT_TRUE(store::ReleaseFamily(s.office().LISTA17(), s.office().family_locks(), 1, 0).ok());
  }
  int gate[2], hold[2];
  ASSERT_EQ(::pipe(gate), 0);
  ASSERT_EQ(::pipe(hold), 0);
  Child holder = Spawn(
      gate,
      [this] {
        Station& other = *new Station(dir_);  // open until the child exits
        Program& q = other.Start("1<Enter>");
        q.ui.MOPCION = "1";
        return F_RENTA(q) == "1" ? std::string("W") : std::string("L");
      },
      hold);
  ::close(gate[0]);
  ::close(gate[1]);
  ::close(hold[0]);
  ASSERT_EQ(ReadReport(holder), "W");

  Station s(dir_);
  auto ask = [&s](std::string_view keys) {
    Program& p = s.Start(keys);
    p.ui.MOPCION = "1";
    try {
      return F_RENTA(p);
    } catch (const console::ScriptExhausted&) {
      return std::string("waiting");
    }
  };
  EXPECT_EQ(ask("1<Enter>"), "waiting");
  EXPECT_NE(s.Row(23).find("¡ DECLARACION RESERVADA !"), std::string::npos) << s.Row(23);
  EXPECT_EQ((*testing::FindRecord(ReadLista17(dir_), 1, 0))["CARACTER"], "R");

  ::kill(holder.pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(holder.pid, &status, 0), holder.pid);
  ::close(hold[1]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  // The dead station's mark is still there; the next station to ask takes
  // the family, is told so, and holds it now.
  EXPECT_EQ((*testing::FindRecord(ReadLista17(dir_), 1, 0))["CARACTER"], "R");
  EXPECT_EQ(ask("1<Enter>"), "waiting");  // at the notice
  EXPECT_NE(s.Row(23).find("reserva de un puesto que ya no trabaja: liberada. Pulse una tecla"),
            std::string::npos)
      << s.Row(23);
  EXPECT_TRUE(s.office().family_locks().Holds(1));
  EXPECT_EQ((*testing::FindRecord(ReadLista17(dir_), 1, 0))["CARACTER"], "R");
  // Asked again by the station that holds it: no notice this time.
  EXPECT_EQ(ask("1<Enter>"), "1");
}

TEST_F(TwoStationsTest, NewFamiliesAtTheSameMomentGetDistinctNumbers) {
  auto [a, b] = Race([](Station& s) {
    std::string r;
    for (int n = 0; n < kFamilies; ++n) {
      Program& p = s.Start("+");
      p.session.family.MNUMERO = 999;
      r += NewFamilyNumber(p) ? std::to_string(p.session.family.MNUMERO) + " " : "x ";
    }
    return r;
  });
  std::set<int> numbers;
  for (const std::string& report : {a, b}) {
    std::istringstream in(report);
    std::string w;
    int count = 0;
    while (in >> w) {
      ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(w[0]))) << report;
      numbers.insert(std::stoi(w));
      ++count;
    }
    EXPECT_EQ(count, kFamilies) << report;
  }
  EXPECT_EQ(numbers.size(), static_cast<size_t>(2 * kFamilies));
  EXPECT_EQ(*numbers.rbegin(), 2 * kFamilies);
  const auto recs = ReadLista17(dir_);
  EXPECT_EQ(recs.size(), static_cast<size_t>(2 * kFamilies));
  Station s(dir_);
  ASSERT_TRUE(s.office().TEXTO().GoTo(1).ok());
  EXPECT_EQ(ReadFamilyCounter(s.office().TEXTO()), 2 * kFamilies);
}

// A record held by another station makes the save wait, and nothing typed
// is lost: the store goes through once the lock is given back.
TEST_F(TwoStationsTest, ASaveWaitsForTheOtherStationsLock) {
  Station s(dir_);
  {
    Program& p = s.Start("+");
    p.session.family.MNUMERO = 999;
    ASSERT_TRUE(NewFamilyNumber(p));
  }
  int gate[2], ready[2];
  ASSERT_EQ(::pipe(gate), 0);
  ASSERT_EQ(::pipe(ready), 0);
  // The other station holds the family record for a while; it says when it
  // has the lock.
  Child holder = Spawn(gate, [this, &ready] {
    ::close(ready[0]);
    Station other(dir_);
    store::Table& t = other.office().LISTA17();
    bool found = false;
    if (!store::SeekFamily(t, 1, &found).ok() || !found || !t.LockRecord().ok())
      return std::string("no");
    (void)!::write(ready[1], "L", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    t.UnlockAll();
    return std::string("ok");
  });
  ::close(ready[1]);
  ::close(gate[0]);
  ::close(gate[1]);
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);  // EOF here: the child failed
  ::close(ready[0]);
  CoverData d;
  d.MPERIODO = "20171231";
  d.MDECLADNI = " 12345678Z";
  d.MDECLANOM = "ESPERADO";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(StoreFirstScreen(s.office().LISTA17(), 1,
                               static_cast<uint32_t>(s.session().family.MREGISLIS), d, true)
                  .ok());
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(Collect(holder), "ok");
  EXPECT_GT(waited, std::chrono::milliseconds(300));
  EXPECT_EQ((*testing::FindRecord(ReadLista17(dir_), 1, 0))["DECLANOM"], "ESPERADO");
}

}  // namespace
}  // namespace libratex::entry
