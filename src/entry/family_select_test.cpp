#include "entry/family_select.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/test_support.h"
#include "entry/cover.h"
#include "entry/test_office.h"
#include "store/layouts.h"
#include "store/reservation.h"

namespace libratex::entry {
namespace {

using testing::FindRecord;
using testing::ReadLista17;
using testing::Station;

// A family written straight into the tables, as an older program or a
// carry-over would leave it.
struct HandFamily {
  int number;
  std::string name;
  std::string conyucla = " ";
  std::string children = "      ";  // HIJOnCLA of children 1-6
  std::string renimpres = "- ";
  int region = 12;
  int spouse_region = 0;
};

void Append(store::Table& t, int family, int declarant, const std::string& name,
            const std::function<void(store::Table&)>& more = {}) {
  ASSERT_TRUE(store::ADDREC(t, 0));
  ASSERT_TRUE(t.SetNumber("RENTANUM", family).ok());
  ASSERT_TRUE(t.SetNumber("DECLANUM", declarant).ok());
  ASSERT_TRUE(t.SetString("CARACTER", "  ").ok());
  ASSERT_TRUE(t.SetString("DECLANOM", name).ok());
  if (more) more(t);
  ASSERT_TRUE(t.Flush().ok());
  ASSERT_TRUE(t.UnlockAll().ok());
}

void AddFamily(store::Office& office, const HandFamily& h) {
  store::Table& t = office.LISTA17();
  Append(t, h.number, 0, h.name, [&](store::Table& r) {
    r.SetString("CONYUCLA", h.conyucla);
    r.SetString("RENIMPRES", h.renimpres);
    r.SetNumber("COMUNIDAD", h.region);
    for (int n = 1; n <= 6; ++n)
      r.SetString("HIJO" + std::to_string(n) + "CLA", h.children.substr(n - 1, 1));
    r.SetString("HIJO2PAR", "HIJO");
  });
  Append(t, h.number, 1, h.name);
  if (h.conyucla == "+")
    Append(t, h.number, 2, "CONYUGE DE " + h.name,
           [&](store::Table& r) { r.SetNumber("COMUNIDAD", h.spouse_region); });
  for (int n = 1; n <= 6; ++n)
    if (h.children[n - 1] == '+')
      Append(t, h.number, n + 2, "HIJO " + std::to_string(n) + " DE " + h.name);
}

void SetCounter(store::Office& office, int counter) {
  store::Table& t = office.TEXTO();
  ASSERT_TRUE(t.GoTo(1).ok());
  std::string text = t.GetString("TEXTO");
  text.resize(store::kRentextoTextWidth, ' ');
  text.replace(store::kFamilyCounterOffset, 3, store::FamilyKey(counter));
  ASSERT_TRUE(t.SetString("TEXTO", text).ok());
  ASSERT_TRUE(t.Flush().ok());
}

class FamilySelectTest : public testing::StationTest {
 protected:
  FamilySelectTest() : StationTest("family") {}
  // Runs `body` until it returns or the keys run out (a prompt waiting
  // again); true when it returned.
  bool Run(std::string_view keys, const std::function<void(Program&)>& body) {
    Program& p = station_->Start(keys);
    try {
      body(p);
      return true;
    } catch (const console::ScriptExhausted&) {
      return false;
    }
  }
};

TEST_F(FamilySelectTest, ChoosingAFamilyReservesItAndSetsTheDeclarantDigits) {
  // Children 2 and 4 file: the digits of the family are 0, 1, 2, 4 and 6.
  AddFamily(station_->office(), {7, "GARCIA PEREZ, JUAN", "+", " + +  ", "- ", 12, 9});
  std::string answer;
  ASSERT_TRUE(Run("7<Enter>", [&](Program& p) {
    p.ui.MOPCION = "1";
    answer = F_RENTA(p);
  }));
  const FamilyState& f = station_->session().family;
  EXPECT_EQ(answer, "1");
  EXPECT_EQ(f.MNUMERO, 7);
  EXPECT_EQ(f.MMENUDECLA, "01246");
  EXPECT_EQ(f.MCOMUNIDAD, 12);
  EXPECT_EQ(f.MCONYUCOM, 9);
  EXPECT_EQ(station_->At(1, 4, 35), "Familia    :   7 GARCIA PEREZ, JUAN");
  EXPECT_EQ((*FindRecord(ReadLista17(dir_), 7, 0))["CARACTER"], "R");
}

TEST_F(FamilySelectTest, SpouseRegionFallsBackToTheFamilysAndNonResidentSpouseDoesNotFile) {
  AddFamily(station_->office(), {3, "SANZ GIL, ANA", "+", "      ", "- ", 5, 0});
  AddFamily(station_->office(), {4, "SANZ GIL, LUIS", "-", "+     ", "- ", 8, 0});
  ASSERT_TRUE(Run("3<Enter>", [](Program& p) { F_RENTA(p); }));
  EXPECT_EQ(station_->session().family.MCONYUCOM, 5);
  ASSERT_TRUE(Run("4<Enter>", [](Program& p) { F_RENTA(p); }));
  EXPECT_EQ(station_->session().family.MMENUDECLA, "13");
}

TEST_F(FamilySelectTest, RefusedFamiliesLeaveTheirMessageAndTheSameNumber) {
  AddFamily(station_->office(), {5, "RUIZ, ANA"});
  AddFamily(station_->office(), {6, "RUIZ, EVA", " ", "      ", "1 "});
  // Family 5 reserved by another station, which works on it throughout.
  Station other(dir_);
  Program& q = other.Start("5<Enter>");
  ASSERT_EQ(F_RENTA(q), q.ui.MOPCION);
  struct Case {
    std::string keys, message;
    bool alta;
  };
  const std::vector<Case> cases = {
      {"9<Enter>", " ¡ NO EXISTE !", false},
      {"9<Enter>", "(+) Alta  ¡ NO EXISTE !", true},
      {"5<Enter>", " ¡ DECLARACION RESERVADA !", false},
      {"5<Enter>", "(+) Alta  ¡ RESERVADA !", true},
      {"6<Enter>", " ¡ DECLARACION GUARDADA !", false},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(Run(c.keys, [&](Program& p) {
      p.ui.MMENSAJE = c.alta ? "(+) Alta " : "";
      F_RENTA(p);
    }));
    const std::string tail = "(.) Buscar / (-) Salir / " + c.message;
    EXPECT_EQ(station_->At(23, 4, 11), "¿ FAMILIA ?");
    EXPECT_EQ(station_->At(23, 22, static_cast<int>(console::Cp850(tail).size())), tail) << c.keys;
    EXPECT_EQ(station_->At(23, 17, 3), "  " + c.keys.substr(0, 1));
  }
}

TEST_F(FamilySelectTest, OneKeyAnswersAndRefusedTypedNumbers) {
  std::string answer;
  ASSERT_TRUE(Run("-", [&](Program& p) { answer = F_RENTA(p); }));
  EXPECT_EQ(answer, "-");
  EXPECT_EQ(station_->session().family.MNUMERO, 0);
  ASSERT_TRUE(Run("+", [&](Program& p) { answer = F_RENTA(p); }));
  EXPECT_EQ(answer, "+");
  EXPECT_EQ(station_->session().family.MNUMERO, 999);
  // 0 and 999 typed are refused by the field itself.
  station_->session().family.MNUMERO = 0;
  ASSERT_TRUE(Run("<Enter>999<Enter>-", [&](Program& p) { answer = F_RENTA(p); }));
  EXPECT_EQ(answer, "-");
  EXPECT_GE(station_->Bells(), 3);
}

TEST_F(FamilySelectTest, NameSearchListsDeclarantsFivePerPage) {
  for (int n = 1; n <= 6; ++n)
    AddFamily(station_->office(), {n, "GARCIA " + std::string(1, 'A' + n)});
  AddFamily(station_->office(), {7, "GARRIDO, LUIS"});
  AddFamily(station_->office(), {8, "LOPEZ, GARCIA"});
  // "." opens the search; GAR; first page; next page; the prompt again.
  ASSERT_FALSE(Run(".GAR<Enter>", [](Program& p) { F_RENTA(p); }));
  EXPECT_EQ(station_->At(11, 43, 25), "PRIMEROS DIGITOS A BUSCAR");
  EXPECT_EQ(station_->At(15, 37, 15), "  1/1 GARCIA B ");
  EXPECT_EQ(station_->At(19, 37, 15), "  5/1 GARCIA F ");
  EXPECT_EQ(station_->At(21, 40, 28), "¿ CONTINUAR ? [ ]  [-] Salir");
  ASSERT_FALSE(Run(".GAR<Enter><Enter>", [](Program& p) { F_RENTA(p); }));
  EXPECT_EQ(station_->At(15, 37, 15), "  6/1 GARCIA G ");
  EXPECT_EQ(station_->At(16, 37, 19), "  7/1 GARRIDO, LUIS");
  EXPECT_EQ(station_->At(17, 36, 43), std::string(43, ' '));
  EXPECT_EQ(station_->session().family.MNUMERO, 0);
  EXPECT_NE(station_->Row(23).find("ELIJA DECLARACION"), std::string::npos);

  ASSERT_FALSE(Run(".XYZ<Enter>", [](Program& p) { F_RENTA(p); }));
  EXPECT_EQ(station_->At(15, 43, 22), "¡ NO HAY DECLARANTES !");
}

// Names are found as people type them: without accents or letter case,
// and whatever blanks come first.
TEST_F(FamilySelectTest, NameSearchIgnoresAccentsCaseAndLeadingBlanks) {
  AddFamily(station_->office(), {1, console::Cp850("GARCÍA LÓPEZ, JOSÉ")});
  AddFamily(station_->office(), {2, console::Cp850("MUÑOZ PÉREZ, ANA")});
  AddFamily(station_->office(), {3, "GARRIDO, LUIS"});
  struct Case {
    std::string typed;
    std::string first;  // first line listed
  };
  const std::vector<Case> cases = {
      {"garcia", "  1/1 GARCÍA LÓPEZ, JOSÉ"}, {"   garcia lopez", "  1/1 GARCÍA LÓPEZ, JOSÉ"},
      {"GARCÍA", "  1/1 GARCÍA LÓPEZ, JOSÉ"}, {"garcía lópez, josé", "  1/1 GARCÍA LÓPEZ, JOSÉ"},
      {"munoz", "  2/1 MUÑOZ PÉREZ, ANA"},    {"muñoz p", "  2/1 MUÑOZ PÉREZ, ANA"},
      {"garr", "  3/1 GARRIDO, LUIS"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(Run("." + c.typed + "<Enter>", [](Program& p) { F_RENTA(p); })) << c.typed;
    EXPECT_EQ(station_->At(15, 37, static_cast<int>(console::Cp850(c.first).size())), c.first)
        << c.typed;
  }
  // "gar" lists both GARCÍA and GARRIDO.
  ASSERT_FALSE(Run(".gar<Enter>", [](Program& p) { F_RENTA(p); }));
  EXPECT_EQ(station_->At(16, 37, 19), "  3/1 GARRIDO, LUIS");
}

TEST_F(FamilySelectTest, EscLeavesTheNameSearch) {
  for (int n = 1; n <= 6; ++n)
    AddFamily(station_->office(), {n, "GARCIA " + std::string(1, 'A' + n)});
  // Esc while typing the name, and Esc at "¿ CONTINUAR ?": the window goes
  // and the family prompt is asked again with its message as it was.
  for (const char* keys : {".gar<Esc>", ".<Enter><Esc>"}) {
    ASSERT_FALSE(Run(keys, [](Program& p) {
      p.ui.MMENSAJE = "(+) Alta ";
      F_RENTA(p);
    })) << keys;
    EXPECT_EQ(station_->Row(11).find("PRIMEROS DIGITOS"), std::string::npos) << keys;
    EXPECT_EQ(station_->Row(15).find("GARCIA"), std::string::npos) << keys;
    EXPECT_NE(station_->Row(23).find("¿ FAMILIA ?"), std::string::npos) << keys;
    EXPECT_NE(station_->Row(23).find("(+) Alta"), std::string::npos) << keys;
    EXPECT_EQ(station_->Row(23).find("ELIJA"), std::string::npos) << keys;
  }
}

TEST_F(FamilySelectTest, NewNumbers) {
  AddFamily(station_->office(), {42, "HECHA A MANO"});
  SetCounter(station_->office(), 41);
  struct Case {
    std::string keys;
    int expected;  // 0: refused (the prompt asks again)
    std::string message;
  };
  const std::vector<Case> cases = {
      {"+", 43, ""},  // the counter's next number exists: highest + 1
      {"42<Enter>", 0, "  ¡ YA EXISTE ESTE NUMERO !"},
      {"100<Enter>", 100, ""},
      {"+", 101, ""},
      {"50<Enter>", 50, ""},  // below the counter: the counter stays
      {"+", 102, ""},
  };
  for (const Case& c : cases) {
    bool created = false;
    const bool returned = Run(c.keys, [&](Program& p) { created = NewFamilyNumber(p); });
    if (c.expected == 0) {
      EXPECT_FALSE(returned) << c.keys;
      EXPECT_NE(station_->Row(23).find(c.message), std::string::npos) << station_->Row(23);
      continue;
    }
    ASSERT_TRUE(returned && created) << c.keys;
    EXPECT_EQ(station_->session().family.MNUMERO, c.expected);
    const auto recs = ReadLista17(dir_);
    const auto* r = FindRecord(recs, c.expected, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((*r)["CARACTER"], "R");
  }
  // Family 998 exists: "+" has no number to give, but numbers below are
  // free; the prompt says so and a typed free number is taken.
  SetCounter(station_->office(), 998);
  AddFamily(station_->office(), {998, "ULTIMA"});
  bool created = false;
  ASSERT_FALSE(Run("+", [&](Program& p) { created = NewFamilyNumber(p); }));
  EXPECT_NE(station_->Row(23).find("(+) Correlativo  Teclee un número libre"), std::string::npos)
      << station_->Row(23);
  ASSERT_TRUE(Run("+7<Enter>", [&](Program& p) { created = NewFamilyNumber(p); }));
  EXPECT_TRUE(created);
  EXPECT_EQ(station_->session().family.MNUMERO, 7);
  EXPECT_EQ(ReadFamilyCounter(station_->office().TEXTO()), 998);
}

// After family 998, "+" at the number of a new family says to type a free
// one, and what was typed on the first cover screen is stored under it.
TEST_F(FamilySelectTest, WhenPlusHasNoNumberTheFirstScreenWaitsForATypedOne) {
  SetCounter(station_->office(), 998);
  AddFamily(station_->office(), {998, "ULTIMA"});
  const std::string E = "<Enter>";
  std::string keys = E;  // period
  keys += "<Enter>12345678Z<Enter>GARCIA PEREZ, JUAN<Enter><Enter><Enter>12<Enter>G<Enter>";
  keys += "1<Enter>01011970<Enter><Enter><Enter>";  // sex, birth...
  keys += "CALLE<Enter>MAYOR<Enter>1<Enter><Enter><Enter><Enter><Enter>28001<Enter>";
  keys += "MADRID<Enter>MADRID<Enter><Enter><Enter>";
  keys += "<Enter>";   // no spouse
  keys += E;           // store the first screen
  keys += "+";         // nothing left after 998
  keys += "7<Enter>";  // a free number
  keys += E;           // second screen, display pass: leave
  ASSERT_TRUE(Run(keys, [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  })) << station_->Screen();
  EXPECT_EQ(station_->session().family.MNUMERO, 7);
  const auto recs = ReadLista17(dir_);
  const auto* r = FindRecord(recs, 7, 0);
  ASSERT_NE(r, nullptr) << station_->Screen();
  EXPECT_EQ((*r)["DECLANOM"], "GARCIA PEREZ, JUAN");
  EXPECT_EQ((*r)["MUNIC"], "MADRID");
}

// A counter that is not a number from 0 to 998 is never used: the highest
// family on file stands in for it and is written back; a family with an
// impossible number (-49, 999) is passed over.
TEST_F(FamilySelectTest, ADamagedCounterGivesWayToTheHighestFamily) {
  AddFamily(station_->office(), {3, "TRES"});
  AddFamily(station_->office(), {42, "CUARENTA Y DOS"});
  AddFamily(station_->office(), {-49, "IMPOSIBLE"});
  AddFamily(station_->office(), {999, "IMPOSIBLE"});
  int expected = 43;
  for (const char* counter : {"-50", "999", "   ", " 5x", "abc"}) {
    store::Table& t = station_->office().TEXTO();
    ASSERT_TRUE(t.GoTo(1).ok());
    std::string text = t.GetString("TEXTO");
    text.resize(store::kRentextoTextWidth, ' ');
    text.replace(store::kFamilyCounterOffset, 3, counter);
    ASSERT_TRUE(t.SetString("TEXTO", text).ok());
    ASSERT_TRUE(t.Flush().ok());

    bool created = false;
    ASSERT_TRUE(Run("+", [&](Program& p) { created = NewFamilyNumber(p); })) << counter;
    ASSERT_TRUE(created) << counter;
    EXPECT_EQ(station_->session().family.MNUMERO, expected) << counter;
    ASSERT_TRUE(t.GoTo(1).ok());
    EXPECT_EQ(ReadFamilyCounter(t), expected) << counter;
    ++expected;
  }
}

// The family record is born with its status, so that a family cut off
// before its second cover screen still gets the declaration menu's right
// answers.
TEST_F(FamilySelectTest, ANewFamilyIsBornWithItsStatus) {
  ASSERT_TRUE(Run("+", [](Program& p) { NewFamilyNumber(p); }));
  const auto recs = ReadLista17(dir_);
  const auto* r = FindRecord(recs, 1, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ((*r)["ELEDECLAR"], "0");
  EXPECT_EQ((*r)["RENIMPRES"], "-");
  EXPECT_EQ((*r)["PATIMPRES"], "0");
  EXPECT_EQ((*r)["CARACTER"], "R");
}

// A family stored without its status by an older version is mended when it
// is next taken: as a new family when it has no data, otherwise only the
// print mark (its data were entered, so its returns were activated).
TEST_F(FamilySelectTest, AFamilyWithoutItsStatusIsMendedWhenTaken) {
  struct Case {
    int family;
    std::string status;  // ELEDECLAR + RENIMPRES + PATIMPRES as stored
    bool data;
    std::string ele, ren, pat;  // as read back (trailing blanks cut)
  };
  const std::vector<Case> cases = {
      {21, "     ", false, "0", "-", "0"},
      {22, "     ", true, "", "-", ""},
      {23, " -   ", false, "", "-", ""},   // activated, unfinished: left alone
      {24, "0  0 ", false, "0", "", "0"},  // carried over: left alone
  };
  for (const Case& c : cases) {
    AddFamily(station_->office(), {c.family, "SIN ESTADO"});
    store::Table& t = station_->office().LISTA17();
    bool found = false;
    ASSERT_TRUE(store::SeekFamily(t, c.family, &found).ok() && found);
    ASSERT_TRUE(store::RECLOCK(t, 0));
    ASSERT_TRUE(t.SetString("ELEDECLAR", c.status.substr(0, 1)).ok());
    ASSERT_TRUE(t.SetString("RENIMPRES", c.status.substr(1, 2)).ok());
    ASSERT_TRUE(t.SetString("PATIMPRES", c.status.substr(3, 2)).ok());
    ASSERT_TRUE(t.UnlockAll().ok());
    if (c.data) {
      store::Table& renta = station_->office().RENTA17();
      ASSERT_TRUE(store::ADDREC(renta, 0));
      ASSERT_TRUE(renta.SetNumber("RENTANUM", c.family).ok());
      ASSERT_TRUE(renta.SetNumber("DECLANUM", 1).ok());
      ASSERT_TRUE(renta.SetString("APARTADO", "A ").ok());
      ASSERT_TRUE(renta.UnlockAll().ok());
    }
    ASSERT_TRUE(Run(std::to_string(c.family) + "<Enter>", [](Program& p) { F_RENTA(p); }));
    const auto recs = ReadLista17(dir_);
    const auto* r = FindRecord(recs, c.family, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((*r)["ELEDECLAR"], c.ele) << c.family;
    EXPECT_EQ((*r)["RENIMPRES"], c.ren) << c.family;
    EXPECT_EQ((*r)["PATIMPRES"], c.pat) << c.family;
  }
}

// Only the first character of CARACTER is the in-use mark: a family whose
// wealth-tax return was printed (" P") is free, and keeps its "P" while it
// is taken and when it is left.
TEST_F(FamilySelectTest, TheWealthPrintMarkSurvivesTakingAndLeaving) {
  AddFamily(station_->office(), {8, "IMPRESA"});
  store::Table& t = station_->office().LISTA17();
  bool found = false;
  ASSERT_TRUE(store::SeekFamily(t, 8, &found).ok() && found);
  ASSERT_TRUE(store::RECLOCK(t, 0));
  ASSERT_TRUE(t.SetString("CARACTER", " P").ok());
  ASSERT_TRUE(t.UnlockAll().ok());
  std::string answer;
  ASSERT_TRUE(Run("8<Enter>", [&](Program& p) {
    p.ui.MOPCION = "1";
    answer = F_RENTA(p);
  }));
  EXPECT_EQ(answer, "1");
  EXPECT_EQ((*FindRecord(ReadLista17(dir_), 8, 0))["CARACTER"], "RP");
  store::Office& office = station_->office();
  ASSERT_TRUE(store::ReleaseFamily(office.LISTA17(), office.family_locks(), 8, 0).ok());
  EXPECT_EQ((*FindRecord(ReadLista17(dir_), 8, 0))["CARACTER"], " P");
}

TEST_F(FamilySelectTest, DeclarantPromptHeaderAndTable) {
  AddFamily(station_->office(), {12, "GARCIA PEREZ, JUAN", "+", " +    "});
  ASSERT_TRUE(Run("12<Enter>", [](Program& p) { F_RENTA(p); }));
  DeclarantPrompt prompt;
  prompt.MMENUVAL = station_->session().family.MMENUDECLA;
  prompt.MPANTAENTR = station_->ui().SaveScreen(2, 0, 24, 79);
  ASSERT_EQ(prompt.MMENUVAL, "0124");

  ASSERT_TRUE(Run("0", [&](Program& p) { F_DECLARAN(p, "xx", prompt); }));
  EXPECT_EQ(station_->At(1, 4, 48), "Declarante :  12/0.- MATRIM.: GARCIA PEREZ, JUAN");
  EXPECT_EQ(station_->ui().MMENSAJE, "/ [0/1/2/4] Declarantes");
  EXPECT_EQ(station_->session().family.MDECLAR, "0");

  ASSERT_TRUE(Run("4", [&](Program& p) { F_DECLARAN(p, "", prompt); }));
  EXPECT_EQ(prompt.MPERCE, "HIJO  2");
  EXPECT_EQ(station_->At(1, 4, 39), "Declarante :  12/4.- HIJO  2: HIJO 2 DE");
  EXPECT_EQ(station_->office().LISTA17().GetNumber("DECLANUM"), 4);

  // "." shows the table of declarants, marking those with data of the
  // section; "3" is not one of them.
  store::Table& renta = station_->office().RENTA17();
  ASSERT_TRUE(store::ADDREC(renta, 0));
  ASSERT_TRUE(renta.SetNumber("RENTANUM", 12).ok());
  ASSERT_TRUE(renta.SetNumber("DECLANUM", 1).ok());
  ASSERT_TRUE(renta.SetString("APARTADO", "A ").ok());
  ASSERT_TRUE(renta.SetString("TEXTO", "EMPRESA").ok());
  ASSERT_TRUE(renta.UnlockAll().ok());
  ASSERT_FALSE(Run(".3", [&](Program& p) { F_DECLARAN(p, "A ", prompt); }));
  EXPECT_EQ(station_->At(11, 41, 24), "0 MATRIMONIO EN CONJUNTO");
  EXPECT_EQ(station_->At(12, 39, 22), "->1 GARCIA PEREZ, JUAN");
  EXPECT_EQ(station_->At(11, 39, 2), "  ");
  EXPECT_EQ(station_->At(14, 41, 3), "4 H");
  EXPECT_EQ(F_DECLA("0123"), "0/1/2/3");
}

TEST(NifTest, ControlLetter) {
  struct Case {
    std::string typed, shown;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"12345678Z ", " 12345678Z", true},
      {"12345678A ", " 12345678Z", false},  // wrong letter: corrected, asked again
      {"12345678  ", " 12345678Z", false},  // no letter
      {" 12345678Z", " 12345678Z", true},   // the corrected form accepted
      {"00000023T ", "       23T", true},
      {"X1234567L ", "X1234567L ", true},  // foreign number: as typed
      {"          ", "          ", true},
      {"NO TIENE  ", "NO TIENE  ", true},
  };
  for (const Case& c : cases) {
    std::string v = c.typed;
    EXPECT_EQ(F_NIF(v), c.accepted) << c.typed;
    EXPECT_EQ(v, c.shown.substr(0, 10)) << c.typed;
  }
}

// The region window lists the one region table: code and name, codes of
// one digit one column further in, a row each from row 5.
TEST(RegionTest, WindowListsEveryRegion) {
  console::testing::HeadlessUi t;
  F_COMUNI(t.ui, 0);
  struct Row {
    int row, col;
    const char* text;
  };
  const Row rows[] = {{5, 3, "1 ANDALUCIA "},
                      {13, 3, "9 CATALUÑA "},
                      {14, 2, "10 EXTREMADURA "},
                      {18, 2, "16 LA RIOJA "},
                      {19, 2, "17 COMUNIDAD VALENCIANA "},
                      {23, 2, "21 TRASLADO REDIDENCIA "}};
  for (const Row& r : rows) {
    const std::string text = r.text;
    EXPECT_EQ(t.At(r.row, r.col, static_cast<int>(console::Cp850(text).size())), text) << r.row;
  }
}

TEST(RegionTest, AcceptedCodes) {
  for (int code : {0, 14, 15, 22}) EXPECT_FALSE(ValidRegion(code)) << code;
  for (int code : {1, 13, 16, 20, 21}) EXPECT_TRUE(ValidRegion(code)) << code;
}

}  // namespace
}  // namespace libratex::entry
