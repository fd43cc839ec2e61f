// A fixture office for the entry tests: a fresh office in a temporary
// directory (empty tables, the delivered screen texts), the program run on a
// headless screen, and LISTA17 read back through an independent reader
// (python3-dbfread).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp850.h"
#include "console/headless.h"
#include "console/ui.h"
#include "entry/entry_procedures.h"
#include "entry/program.h"
#include "store/delivered.h"
#include "store/navigation.h"
#include "store/office.h"
#include "store/settings.h"

namespace libratex::entry::testing {

// One LISTA17 record as the independent reader saw it.
struct ReadRecord {
  bool deleted = false;
  std::map<std::string, std::string> field;  // by name and by "#position"
  const std::string& operator[](const std::string& k) const {
    static const std::string none = "<missing>";
    auto it = field.find(k);
    return it == field.end() ? none : it->second;
  }
};

// Keys that type each value and leave the field with Enter, for the
// headless screen scripts.
inline std::string Fields(std::initializer_list<std::string_view> values) {
  std::string keys;
  for (std::string_view v : values) keys += std::string(v) + "<Enter>";
  return keys;
}

inline std::string MakeTempDir(const std::string& tag) {
  std::string templ =
      (std::filesystem::temp_directory_path() / ("libratex-" + tag + "-XXXXXX")).string();
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return templ;
}

// Writes a fresh office into `dir`: the empty tables and the delivered
// screen texts.
inline void WriteOffice(const std::string& dir) {
  store::Env* env = store::Env::Default();
  store::Status st = store::CreateEmptyOffice(env, dir);
  if (!st.ok()) throw std::runtime_error(st.ToString());
  std::ifstream in(std::string(LIBRATEX_SOURCE_DIR) + "/data/rentexto.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  store::TextsSource texts;
  st = store::ParseTextsSource(ss.str(), &texts);
  if (st.ok()) st = store::WriteRentexto(env, dir + "/RENTEXTO.DBF", texts);
  if (!st.ok()) throw std::runtime_error(st.ToString());
}

// Every record of table `file` in record order, deleted ones included, read
// by python3-dbfread: C fields without trailing blanks, dates as YYYYMMDD,
// numbers as integers when whole.
inline std::vector<ReadRecord> ReadTable(const std::string& dir, const std::string& file) {
  const std::string script =
      "import sys\n"
      "from dbfread import DBF\n"
      "t = DBF(sys.argv[1], encoding='cp850', load=True)\n"
      "names = t.field_names\n"
      "def out(rec, deleted):\n"
      "    parts = ['D' if deleted else 'L']\n"
      "    for i, n in enumerate(names):\n"
      "        v = rec[n]\n"
      "        if v is None: v = ''\n"
      "        elif hasattr(v, 'strftime'): v = v.strftime('%Y%m%d')\n"
      "        elif isinstance(v, float) and v == int(v): v = str(int(v))\n"
      "        parts.append(n + '=' + str(v).replace('\\t', ' '))\n"
      "    sys.stdout.write('\\t'.join(parts) + '\\n')\n"
      "recs = [(r, False) for r in t.records] + [(r, True) for r in t.deleted]\n"
      "for r, d in recs: out(r, d)\n";
  const std::string script_path = dir + "/read_lista.py";
  std::ofstream(script_path) << script;
  const std::string cmd = "/usr/bin/python3 " + script_path + " " + dir + "/" + file;
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen");
  std::string text;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) text.append(buf.data(), n);
  ::pclose(pipe);
  std::vector<ReadRecord> records;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    ReadRecord r;
    std::istringstream parts(line);
    std::string part;
    int pos = 0;
    while (std::getline(parts, part, '\t')) {
      if (pos == 0) {
        r.deleted = part == "D";
      } else {
        const auto eq = part.find('=');
        r.field[part.substr(0, eq)] = part.substr(eq + 1);
        r.field["#" + std::to_string(pos)] = part.substr(eq + 1);
      }
      ++pos;
    }
    records.push_back(std::move(r));
  }
  return records;
}

inline std::vector<ReadRecord> ReadLista17(const std::string& dir) {
  return ReadTable(dir, "LISTA17.DBF");
}

// The live (or deleted) record of a declarant, nullptr when none.
inline const ReadRecord* FindRecord(const std::vector<ReadRecord>& recs, int family, int declarant,
                                    bool deleted = false) {
  for (const ReadRecord& r : recs)
    if (r.deleted == deleted && r["RENTANUM"] == std::to_string(family) &&
        r["DECLANUM"] == std::to_string(declarant))
      return &r;
  return nullptr;
}

// A station: its own open tables, session and headless screen on one
// office directory.
class Station {
 public:
  explicit Station(const std::string& dir) : dir_(dir) {
    store::Status st = office_.Open(store::Env::Default(), dir);
    if (!st.ok()) throw std::runtime_error(st.ToString());
    settings_.Set(store::setting::MMEMDOS, "+");
  }
  // A new headless screen with `keys` waiting; the menu screen saved.
  Program& Start(std::string_view keys) {
    ui_ = console::MakeHeadlessUi(keys);
    ui_->MMARCO = console::Cp850("╔═╗║╝═╚║");
    ui_->Box(2, 0, 24, 79, ui_->MMARCO);
    ui_->MPANTAMENU = ui_->SaveScreen(0, 0, 24, 79);
    program_ = std::make_unique<Program>(Program{*ui_, session_, settings_, dir_, {}, &office_});
    return *program_;
  }
  void Keys(std::string_view keys) {
    static_cast<console::HeadlessBackend&>(ui_->backend()).Feed(keys);
  }
  std::size_t PendingKeys() {
    return static_cast<console::HeadlessBackend&>(ui_->backend()).Pending();
  }
  int Bells() { return static_cast<console::HeadlessBackend&>(ui_->backend()).bells(); }
  // Row `r` as UTF-8, trailing blanks kept.
  std::string Row(int r) const { return console::Utf8FromCp850(ui_->screen().RowText(r)); }
  std::string At(int r, int c, int len) const {
    return console::Utf8FromCp850(ui_->screen().TextAt(r, c, len));
  }
  std::string Screen() const { return console::ScreenText(ui_->screen()); }
  Session& session() { return session_; }
  store::Office& office() { return office_; }
  Program& program() { return *program_; }
  console::Ui& ui() { return *ui_; }

 private:
  std::string dir_;
  store::Office office_;
  Session session_;
  store::Settings settings_;
  std::unique_ptr<console::Ui> ui_;
  std::unique_ptr<Program> program_;
};

// A test with a fresh office in its own temporary directory (named after
// `tag`) and one station open on it; both go after the test.
class StationTest : public ::testing::Test {
 protected:
  explicit StationTest(std::string tag) : tag_(std::move(tag)) {}
  void SetUp() override {
    dir_ = MakeTempDir(tag_);
    WriteOffice(dir_);
    station_ = std::make_unique<Station>(dir_);
  }
  void TearDown() override {
    station_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::unique_ptr<Station> station_;

 private:
  std::string tag_;
};

// The keys of a new family typed on the cover screens: Juan in Madrid,
// born 1970, and Ana as his spouse, who files when `spouse` is "+".
inline std::string NewFamilyKeys(std::string_view spouse) {
  std::string k = Fields({""});
  k += Fields({"", "12345678Z", "GARCIA PEREZ, JUAN", "", "", "12", "G"});
  k += Fields({"1", "01011970", "", ""});
  k += Fields({"CALLE", "MAYOR", "1", "", "", "", "", "28001", "MADRID", "MADRID", "", ""});
  k += Fields({spouse, "87654321X", "LOPEZ RUIZ, ANA", "", "", ""});
  k += Fields({"2", "02021972", "", ""});
  return k + "<Enter>+<Enter>";
}

// A station whose tests type a family's income data on its screens.
class IncomeStationTest : public StationTest {
 protected:
  using StationTest::StationTest;

  // Family 1, created through the cover screens (NewFamilyKeys).
  void CreateFamily(std::string_view spouse = "-") {
    Program& p = station_->Start(NewFamilyKeys(spouse));
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
    ASSERT_EQ(station_->PendingKeys(), 0u) << station_->Screen();
    ASSERT_EQ(p.session.family.MNUMERO, 1);
  }
  // Runs the income data with `keys` (after `setup` on the program); false
  // when they ran out with the program waiting (the screen can then be
  // looked at).
  bool Income(std::string_view keys, const std::function<void(Program&)>& setup = {}) {
    const FamilyState family = station_->session().family;
    Program& p = station_->Start(keys);
    p.session.family = family;
    if (setup) setup(p);
    try {
      ENTRAREN(p);
    } catch (const console::ScriptExhausted&) {
      return false;
    }
    EXPECT_EQ(station_->PendingKeys(), 0u) << station_->Screen();
    return true;
  }
};

}  // namespace libratex::entry::testing
