#include "entry/cover.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/cp850.h"
#include "console/picture.h"
#include "entry/family_select.h"
#include "entry/test_office.h"
#include "store/navigation.h"

namespace libratex::entry {
namespace {

using testing::FindRecord;
using testing::ReadLista17;
using testing::Station;

using testing::Fields;

constexpr const char* E = "<Enter>";

// Complementary window of declarant 1 or the spouse: sex, birth, country,
// change of address.
std::string Adicio12(std::string_view sex, std::string_view birth) {
  return Fields({sex, birth, "", ""});
}
// Complementary window of a child: sex, birth, adoption, death, country,
// change of address.
std::string AdicioChild(std::string_view sex, std::string_view birth, std::string_view death = "") {
  return Fields({sex, birth, "", death, "", ""});
}

// The first screen of a new family with a spouse, up to its confirmation.
std::string FirstScreenKeys(std::string_view spouse_flag = "+") {
  std::string k;
  k += Fields({""});                                                        // period
  k += Fields({"", "12345678Z", "GARCIA PEREZ, JUAN", "", "", "12", "G"});  // declarant 1
  k += Adicio12("1", "01011970");
  k += Fields({"CALLE", "MAYOR", "1", "", "", "", "", "28001", "MADRID", "MADRID", "", ""});
  k += Fields({spouse_flag, "87654321X", "LOPEZ RUIZ, ANA", "", "", ""});
  k += Adicio12("2", "02021972");
  return k;
}

// The second screen in its editing pass: children 1 and 3 do not file,
// children 2 and 4 do; "." ends the children and the relatives.
std::string SecondScreenKeys() {
  std::string k = "+";  // revise the display pass
  k += Fields({"-", "", "GARCIA LOPEZ, LUIS", "0", "", "0", ""}) + AdicioChild("1", "01012000");
  k += Fields({"+", "11111111H", "GARCIA LOPEZ, PEDRO", "0", "", "0", ""}) +
       AdicioChild("1", "03032001");
  k += Fields({"-", "", "GARCIA LOPEZ, ROSA", "0", "", "1", ""}) + AdicioChild("2", "04042003");
  k += Fields({"+", "22222222J", "GARCIA LOPEZ, EVA", "2", "1", "2", ""}) +
       AdicioChild("2", "05051998");
  k += ".";  // no more children
  k += ".";  // no relatives
  k += E;    // no other parent
  k += E;    // no representative
  k += E;    // confirm: store
  return k;
}

class CoverTest : public testing::StationTest {
 protected:
  CoverTest() : StationTest("cover") {}
  // Runs `body` with `keys`; false (and the screen printed) when the script
  // ran out first.
  bool Run(std::string_view keys, const std::function<void(Program&)>& body) {
    Program& p = station_->Start(keys);
    try {
      body(p);
    } catch (const console::ScriptExhausted& e) {
      ADD_FAILURE() << "keys ran out at:\n" << e.screen();
      return false;
    }
    EXPECT_EQ(station_->PendingKeys(), 0u) << station_->Screen();
    return true;
  }
  // Runs ENTRACAR (for a new family unless `existing`) until `keys` run
  // out; false when they ran out with the program waiting, as wanted to
  // look at a message.
  bool RunUntilKeysEnd(std::string_view keys, bool is_new = true) {
    Program& p = station_->Start(keys);
    if (is_new) p.session.family.MNUMERO = 999;
    try {
      ENTRACAR(p);
    } catch (const console::ScriptExhausted&) {
      return false;
    }
    return true;
  }
  // Creates the family of the scenario through ENTRACAR.
  void CreateFamily() {
    const std::string keys = FirstScreenKeys() + E + "+" + SecondScreenKeys();
    ASSERT_TRUE(Run(keys, [](Program& p) {
      p.session.family.MNUMERO = 999;
      ENTRACAR(p);
    }));
  }
};

TEST_F(CoverTest, NewFamilyWithSpouseAndTwoChildrenWhoFile) {
  CreateFamily();
  const FamilyState& f = station_->session().family;
  EXPECT_EQ(f.MNUMERO, 1);
  EXPECT_EQ(f.MMENUDECLA, "01246");
  EXPECT_EQ(f.MCOMUNIDAD, 12);
  EXPECT_EQ(f.MCONYUCOM, 12);
  EXPECT_EQ(f.MNOMBRE, "GARCIA PEREZ, JUAN" + std::string(17, ' '));

  const auto recs = ReadLista17(dir_);
  const auto* fam = FindRecord(recs, 1, 0);
  ASSERT_NE(fam, nullptr);
  const auto& r = *fam;
  EXPECT_EQ(r["CARACTER"], "R");
  EXPECT_EQ(r["ELEDECLAR"], "0");
  EXPECT_EQ(r["RENIMPRES"], "-");
  EXPECT_EQ(r["PATIMPRES"], "0");
  EXPECT_EQ(r["DIAS"], "365");
  EXPECT_EQ(r["PERIODO"], "20171231");
  EXPECT_EQ(r["REGIMMAT"], "G");
  EXPECT_EQ(r["DECLADNI"], " 12345678Z");
  EXPECT_EQ(r["NOMBRVIA"], "MAYOR");
  EXPECT_EQ(r["CODIGPOS"], "28001");
  EXPECT_EQ(r["CONYUCLA"], "+");
  EXPECT_EQ(r["CONYUDNI"], " 87654321X");
  // Positional blocks: person 1 then the spouse, children from 33 and 125.
  EXPECT_EQ(r["#109"], "1");
  EXPECT_EQ(r["#110"], "19700101");
  EXPECT_EQ(r["#116"], "0");  // the last reserved field of a new person
  EXPECT_EQ(r["#117"], "2");
  EXPECT_EQ(r["#118"], "19720202");
  EXPECT_EQ(r["#33"], "-");
  EXPECT_EQ(r["#35"], "GARCIA LOPEZ, LUIS");
  EXPECT_EQ(r["#41"], "+");
  EXPECT_EQ(r["#42"], " 11111111H");
  EXPECT_EQ(r["#57"], "+");
  EXPECT_EQ(r["#61"], "2");   // child 4's relation
  EXPECT_EQ(r["#135"], "1");  // child 2's sex
  EXPECT_EQ(r["#136"], "20010303");
  EXPECT_EQ(r["#156"], "19980505");  // child 4's birth date

  // Declarant records 1, 2 (persons swapped), 4 and 6; none for children
  // who do not file.
  const auto* d1 = FindRecord(recs, 1, 1);
  const auto* d2 = FindRecord(recs, 1, 2);
  const auto* d4 = FindRecord(recs, 1, 4);
  const auto* d6 = FindRecord(recs, 1, 6);
  ASSERT_TRUE(d1 && d2 && d4 && d6);
  EXPECT_EQ(FindRecord(recs, 1, 3), nullptr);
  EXPECT_EQ(FindRecord(recs, 1, 5), nullptr);
  EXPECT_EQ((*d1)["ELEDECLAR"], "");
  EXPECT_EQ((*d1)["DECLANOM"], "GARCIA PEREZ, JUAN");
  EXPECT_EQ((*d1)["#109"], "1");
  EXPECT_EQ((*d2)["DECLANOM"], "LOPEZ RUIZ, ANA");
  EXPECT_EQ((*d2)["DECLADNI"], " 87654321X");
  EXPECT_EQ((*d2)["CONYUNOM"], "GARCIA PEREZ, JUAN");
  EXPECT_EQ((*d2)["CONYUCLA"], "+");
  EXPECT_EQ((*d2)["COMUNIDAD"], "12");
  EXPECT_EQ((*d2)["#109"], "2");
  EXPECT_EQ((*d2)["#110"], "19720202");
  EXPECT_EQ((*d2)["#117"], "1");
  EXPECT_EQ((*d2)["#118"], "19700101");
  EXPECT_EQ((*d4)["DECLANOM"], "GARCIA LOPEZ, PEDRO");
  EXPECT_EQ((*d4)["#109"], "1");
  EXPECT_EQ((*d4)["#110"], "20010303");
  EXPECT_EQ((*d6)["DECLADIS"], "1");
  EXPECT_EQ((*d6)["#110"], "19980505");
  // The family counter moved on.
  ASSERT_TRUE(station_->office().TEXTO().GoTo(1).ok());
  EXPECT_EQ(ReadFamilyCounter(station_->office().TEXTO()), 1);
}

TEST_F(CoverTest, ScreensShowTheStoredDataBesideTheirLabels) {
  CreateFamily();
  // Display pass of both screens, then leave each with a blank answer.
  ASSERT_TRUE(Run(std::string(E) + E, [](Program& p) { ENTRACAR(p); }));
  // The second screen is the last one drawn.
  EXPECT_EQ(station_->At(6, 1, 22), " Cl N.I.F.     Apellid");
  EXPECT_EQ(station_->At(8, 1, 50), "2 +  11111111H GARCIA LOPEZ, PEDRO                ");
  EXPECT_EQ(station_->At(10, 52, 17), "2      1   2     ");
  EXPECT_EQ(station_->At(1, 4, 40), "Familia    :   1 GARCIA PEREZ, JUAN     ");
  // The title stands on the shaded band, as on every menu.
  EXPECT_EQ(station_->At(3, 0, 4), "║░░░");
  EXPECT_EQ(station_->At(3, 75, 5), "░░░░║");
}

TEST_F(CoverTest, RemovingTheSpouseDeletesItsRecordAndSettingItAgainBringsItBack) {
  CreateFamily();
  Station& s = *station_;
  // Blank CONYUCLA: revise the first screen down to the spouse's flag.
  std::string keys = "+";
  keys += Fields({"", "", "", "", "", "", "", ""});                  // period + declarant 1
  keys += Adicio12("", "");                                          // window of person 1
  keys += Fields({"", "", "", "", "", "", "", "", "", "", "", ""});  // address
  keys += std::string(" ") + E;                                      // no spouse
  keys += E;                                                         // store
  keys += E;  // the key after the message about children 1, 2 and 4
  keys += Fields({"", "", "", "", "", "1", ""}) + AdicioChild("", "");
  keys += Fields({"", "", "", "", "", "1", ""}) + AdicioChild("", "");
  keys += Fields({"", "", "", "", "", "", ""}) + AdicioChild("", "");
  keys += Fields({"", "", "", "", "", "-", ""}) + AdicioChild("", "");
  keys += std::string("..") + E + E + E;  // store the second screen
  ASSERT_TRUE(Run(keys, [](Program& p) { ENTRACAR(p); }));
  EXPECT_EQ(s.session().family.MMENUDECLA, "146");
  auto recs = ReadLista17(dir_);
  EXPECT_EQ(FindRecord(recs, 1, 2), nullptr);
  ASSERT_NE(FindRecord(recs, 1, 2, true), nullptr);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["CONYUNOM"], "");

  // Spouse again: the deleted record comes back, no new record is added.
  const std::size_t count = recs.size();
  keys = "+";
  keys += Fields({"", "", "", "", "", "", "", ""});
  keys += Adicio12("", "");
  keys += Fields({"", "", "", "", "", "", "", "", "", "", "", ""});
  keys += Fields({"+", "87654321X", "LOPEZ RUIZ, ANA", "", "", "9"});
  keys += Adicio12("2", "02021972");
  keys += E;
  keys += E;
  ASSERT_TRUE(Run(keys, [](Program& p) { ENTRACAR(p); }));
  recs = ReadLista17(dir_);
  EXPECT_EQ(recs.size(), count);
  ASSERT_NE(FindRecord(recs, 1, 2), nullptr);
  EXPECT_EQ((*FindRecord(recs, 1, 2))["COMUNIDAD"], "9");
  EXPECT_EQ(s.session().family.MMENUDECLA, "01246");
  EXPECT_EQ(s.session().family.MCONYUCOM, 9);
}

TEST_F(CoverTest, WithoutSpouseChildrenLivingWithItAreAskedAgain) {
  CreateFamily();  // children 1 and 2 live with the couple, child 4 with the spouse
  std::string keys = "+";
  keys += Fields({"", "", "", "", "", "", "", ""});
  keys += Adicio12("", "");
  keys += Fields({"", "", "", "", "", "", "", "", "", "", "", ""});
  keys += std::string(" ") + E;  // no spouse
  keys += E;                     // store
  Program& p = station_->Start(keys);
  EXPECT_THROW(ENTRACAR(p), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("Falta o es incorrecto: convivencia del hijo 1"),
            std::string::npos)
      << station_->Row(23);
  // The answer left as it was cannot be accepted: Enter on child 1's line
  // stops at its co-living field.
  keys += E + Fields({"", "", "", "", ""});
  EXPECT_THROW(ENTRACAR(station_->Start(keys)), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("Convivencia : [1] Declarante /[-] No deduce"),
            std::string::npos)
      << station_->Row(23);
  EXPECT_EQ((*FindRecord(ReadLista17(dir_), 1, 0))["HIJO1CON"], "0");
}

TEST_F(CoverTest, NonResidentSpouseGivesOneDeclarant) {
  const std::string keys = FirstScreenKeys("-") + E + "+" + E;
  ASSERT_TRUE(Run(keys, [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  }));
  EXPECT_EQ(station_->session().family.MMENUDECLA, "1");
  const auto recs = ReadLista17(dir_);
  EXPECT_EQ(FindRecord(recs, 1, 2), nullptr);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["CONYUCLA"], "-");
}

TEST_F(CoverTest, ChildWhoStopsFilingLosesItsRecordButKeepsItsData) {
  CreateFamily();
  // First screen as is; revise the second: child 1 keeps its data (a death
  // date of 31-12-2017 is refused, an empty one accepted), child 2 stops
  // filing.
  std::string keys = std::string(E) + "+";
  keys += Fields({"", "", "", "", "", "", ""});
  keys += Fields({"", "", "", "<Ctrl-Y>31122017"}) + "<Ctrl-Y>" + E + Fields({"", ""});
  keys += Fields({"-", "", "", "", "", "", ""}) + AdicioChild("", "");
  keys += "..";
  keys += std::string(E) + E + E;
  ASSERT_TRUE(Run(keys, [](Program& p) { ENTRACAR(p); }));
  EXPECT_EQ(station_->session().family.MMENUDECLA, "0126");
  const auto recs = ReadLista17(dir_);
  EXPECT_EQ(FindRecord(recs, 1, 4), nullptr);
  EXPECT_NE(FindRecord(recs, 1, 4, true), nullptr);
  const auto& fam = *FindRecord(recs, 1, 0);
  EXPECT_EQ(fam["#41"], "-");
  EXPECT_EQ(fam["#43"], "GARCIA LOPEZ, PEDRO");
  EXPECT_EQ(fam["#134"], "");  // child 1's death date stayed empty
}

TEST_F(CoverTest, EscapeAbandonsANewFamilyWithoutARecord) {
  ASSERT_TRUE(Run(std::string(E) + E + "<Esc>", [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  }));
  EXPECT_EQ(station_->session().family.MNUMERO, 0);
  EXPECT_TRUE(ReadLista17(dir_).empty());
}

TEST_F(CoverTest, GivingUpAtTheNumberLeavesNoRecordAndTouchesNoOtherFamily) {
  CreateFamily();
  const auto before = ReadLista17(dir_);
  const std::string keys = FirstScreenKeys() + E + "-";
  ASSERT_TRUE(Run(keys, [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  }));
  EXPECT_EQ(station_->session().family.MNUMERO, 0);
  const auto after = ReadLista17(dir_);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ((*FindRecord(after, 1, 0))["ELEDECLAR"], "0");
}

TEST_F(CoverTest, EveryWayOutRebuildsTheDeclarantDigits) {
  CreateFamily();
  for (std::string_view way : {"<Esc>", "-"}) {
    station_->session().family.MMENUDECLA = "1";
    ASSERT_TRUE(Run(way, [](Program& p) { ENTRACAR(p); }));
    EXPECT_EQ(station_->session().family.MMENUDECLA, "01246") << way;
  }
}

// Field refusals: each bad value sounds the warning and keeps the cursor in
// its field, so the next keys correct it.
TEST_F(CoverTest, BadValuesAreRefusedInTheField) {
  struct Case {
    const char* what;
    std::string bad;   // keys typed into the field, replacing its value
    std::string good;  // the correction
  };
  // The period is the first field of a new family.
  const std::vector<Case> cases = {
      {"period of another year", "<Ctrl-Y>311216", "<Ctrl-Y>311217"},
  };
  for (const Case& c : cases) {
    std::string keys = c.bad + E + c.good + E + "<Esc>";
    int bells = 0;
    ASSERT_TRUE(Run(keys, [&](Program& p) {
      p.session.family.MNUMERO = 999;
      const int before = station_->Bells();
      ENTRACAR(p);
      bells = station_->Bells() - before;
    })) << c.what;
    EXPECT_GE(bells, 1) << c.what;
  }
}

TEST_F(CoverTest, EmptyNameRegionOutsideTheTableAndBadSexAreRefused) {
  // An empty name, region 14 and sex 3 are each refused once; 21 is
  // accepted although the help line says 20.
  const std::string k = Fields({"", "", "12345678Z"}) + E + Fields({"GARCIA PEREZ, JUAN", "", ""}) +
                        "14" + E + Fields({"21", ""}) + "3" + E +
                        Fields({"1", "01011970", "", ""}) + "<Esc>";
  int bells = 0;
  ASSERT_TRUE(Run(k, [&](Program& p) {
    p.session.family.MNUMERO = 999;
    const int before = station_->Bells();
    ENTRACAR(p);
    bells = station_->Bells() - before;
  }));
  EXPECT_EQ(bells, 3);
  EXPECT_EQ(station_->session().family.MNUMERO, 0);
}

// Editing the cover of a family whose returns were finished but not printed
// puts them back to unfinished; a printed one keeps its status.
TEST_F(CoverTest, FinishedUnprintedReturnsAreReopened) {
  CreateFamily();
  store::Table& t = station_->office().LISTA17();
  auto set = [&](int declarant, std::string_view ele, std::string_view ren, std::string_view pat) {
    bool found = false;
    ASSERT_TRUE(store::SeekDeclarant(t, 1, declarant, &found).ok() && found);
    ASSERT_TRUE(store::RECLOCK(t, 0));
    ASSERT_TRUE(t.SetString("ELEDECLAR", ele).ok());
    ASSERT_TRUE(t.SetString("RENIMPRES", ren).ok());
    ASSERT_TRUE(t.SetString("PATIMPRES", pat).ok());
    ASSERT_TRUE(t.UnlockAll().ok());
  };
  set(0, "C", "- ", "- ");
  set(1, "S", "- ", "- ");
  set(2, "S", "+A", "+A");
  // Revise the first screen as it stands, store, leave the second.
  std::string keys = "+" + Fields({"", "", "", "", "", "", "", ""}) + Fields({"", "", "", ""});
  keys += Fields({"", "", "", "", "", "", "", "", "", "", "", ""});
  keys += Fields({"", "", "", "", "", ""}) + Fields({"", "", "", ""});
  keys += std::string(E) + E;
  ASSERT_TRUE(Run(keys, [](Program& p) { ENTRACAR(p); }));
  const auto recs = ReadLista17(dir_);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["ELEDECLAR"], "");
  EXPECT_EQ((*FindRecord(recs, 1, 0))["PATIMPRES"], "");
  EXPECT_EQ((*FindRecord(recs, 1, 1))["ELEDECLAR"], "");
  EXPECT_EQ((*FindRecord(recs, 1, 1))["PATIMPRES"], "");
  EXPECT_EQ((*FindRecord(recs, 1, 2))["ELEDECLAR"], "S");
  EXPECT_EQ((*FindRecord(recs, 1, 2))["PATIMPRES"], "+A");
}

// PgDn leaves a group from any field: the spouse's name passed over that
// way is asked for before anything is stored.
TEST_F(CoverTest, RequiredNamePassedOverWithPgDnIsAskedFor) {
  std::string keys = Fields({"", "", "12345678Z", "GARCIA PEREZ, JUAN", "", "", "12", ""});
  keys += Fields({"1", "01011970", "", ""}) + "<PgDn>";  // person 1; no address
  keys += Fields({"+"}) + "87654321X<PgDn>";             // spouse's name passed over
  keys += Fields({"2", "02021972", "", ""});
  keys += std::string(E) + E;  // confirm: refused; the key
  keys += Fields({"", "", "", "", "", "", "", ""}) + Fields({"", "", "", ""}) + "<PgDn>";
  keys += Fields({"", ""}) + "LOPEZ RUIZ, ANA<PgDn>" + Fields({"", "", "", ""});
  keys += E + std::string("+") + E;  // store, number, 2nd screen
  ASSERT_TRUE(Run(keys, [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  }));
  EXPECT_EQ(station_->session().family.MNUMERO, 1);
  EXPECT_EQ((*FindRecord(ReadLista17(dir_), 1, 0))["CONYUNOM"], "LOPEZ RUIZ, ANA");
}

TEST_F(CoverTest, RegionPassedOverWithPgDnIsAskedFor) {
  // PgDn from the name leaves the region at 0: the confirmation names it
  // and the screen comes back for it.
  std::string keys = Fields({"", "", "12345678Z"}) + "GARCIA PEREZ, JUAN<PgDn>";
  keys += Fields({"1", "01011970", "", ""}) + "<PgDn>";  // person 1; no address
  keys += E;                                             // no spouse
  keys += E;                                             // confirm: refused
  ASSERT_FALSE(RunUntilKeysEnd(keys));
  EXPECT_NE(station_->Row(23).find("Falta o es incorrecto: comunidad del declarante"),
            std::string::npos)
      << station_->Row(23);
  keys += E;  // the key; the editing pass again
  keys += Fields({"", "", "", "", "", "", "12", ""}) + Fields({"", "", "", ""}) + "<PgDn>";
  keys += E + std::string(E) + "+" + E;  // no spouse, store, number, 2nd screen
  ASSERT_TRUE(Run(keys, [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  }));
  const auto recs = ReadLista17(dir_);
  ASSERT_NE(FindRecord(recs, 1, 0), nullptr);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["COMUNIDAD"], "12");
}

// The declarant's mark is always "+", so the line counts as blank while
// its N.I.F. is: PgDn on the mark only warns and the N.I.F. is asked next.
TEST_F(CoverTest, PageKeysOnlyWarnWhileTheDeclarantsNifIsBlank) {
  std::string keys = Fields({""}) + "<PgDn>";  // period; PgDn on the mark refused
  keys += Fields({"", "12345678Z", "GARCIA PEREZ, JUAN", "", "", "12", ""});
  keys += Fields({"1", "01011970", "", ""}) + "<PgDn>";  // person 1; no address
  keys += E + std::string(E) + "+" + E;                  // no spouse, store, number, 2nd screen
  ASSERT_TRUE(Run(keys, [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  }));
  const auto recs = ReadLista17(dir_);
  ASSERT_NE(FindRecord(recs, 1, 0), nullptr);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["DECLADNI"], " 12345678Z");
}

TEST_F(CoverTest, StoredFamilyWithoutRegionIsAskedForIt) {
  CreateFamily();
  {
    // A family stored without a region (as an earlier version let through).
    store::Table& lista = station_->office().LISTA17();
    ASSERT_TRUE(lista.GoTo(static_cast<uint32_t>(station_->session().family.MREGISLIS)).ok());
    ASSERT_TRUE(lista.LockRecord().ok());
    ASSERT_TRUE(lista.SetNumber("COMUNIDAD", 0).ok());
    ASSERT_TRUE(lista.Flush().ok());
    lista.UnlockRecord();
  }
  // The display pass gives way to the editing pass after the message.
  std::string keys;
  ASSERT_FALSE(RunUntilKeysEnd(keys, false));
  EXPECT_NE(station_->Row(23).find("Falta o es incorrecto: comunidad del declarante"),
            std::string::npos)
      << station_->Row(23);
  keys += E;  // the key
  keys += Fields({"", "", "", "", "", "", "7", ""}) + Adicio12("", "");
  keys += Fields({"", "", "", "", "", "", "", "", "", "", "", ""});
  keys += Fields({"", "", "", "", "", ""}) + Adicio12("", "");
  keys += E;  // store
  keys += E;  // second screen as is
  ASSERT_TRUE(Run(keys, [](Program& p) { ENTRACAR(p); }));
  EXPECT_EQ((*FindRecord(ReadLista17(dir_), 1, 0))["COMUNIDAD"], "7");
}

TEST_F(CoverTest, ChildRelationPassedOverWithPgDnIsAskedFor) {
  CreateFamily();
  // Second screen revised: children 1 to 4 as they are, child 5 typed with
  // PgDn after the name, so without relation or co-living answer.
  std::string keys = std::string(E) + "+";
  for (int n = 1; n <= 4; ++n) keys += Fields({"", "", "", "", "", "", ""}) + AdicioChild("", "");
  keys += Fields({"-", ""}) + "GARCIA LOPEZ, LUCIA<PgDn>" + AdicioChild("2", "01012015");
  keys += "..";                    // no child 6, no relatives
  keys += std::string(E) + E + E;  // other parent, representative, confirm
  ASSERT_FALSE(RunUntilKeysEnd(keys, false));
  EXPECT_NE(station_->Row(23).find("Falta o es incorrecto: relación del hijo 5"), std::string::npos)
      << station_->Row(23);
  keys += E;        // the key: the editing pass again
  keys += "<Esc>";  // and leave it
  ASSERT_TRUE(Run(keys, [](Program& p) { ENTRACAR(p); }));
  EXPECT_EQ((*FindRecord(ReadLista17(dir_), 1, 0))["HIJO5NOM"], "");
}

TEST_F(CoverTest, WrongNifLetterIsCorrectedInPlaceAndAcceptedWithEnter) {
  const std::string keys = Fields({"", ""}) + "12345678A" + E + "<Esc>";
  ASSERT_TRUE(Run(keys, [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  }));
  // Still in the field, showing the corrected number.
  EXPECT_EQ(station_->At(11, 7, 10), " 12345678Z");
  EXPECT_NE(station_->Row(23).find("Dato obligatorio. Cálculo Automático del N.I.F."),
            std::string::npos);

  const std::string accept = Fields({"", ""}) + "12345678A" + E + E + "<Esc>";
  ASSERT_TRUE(Run(accept, [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  }));
  EXPECT_EQ(station_->Row(23).find("N.I.F."), std::string::npos);  // moved on to the name
}

// Keys of a new family's declarant line up to its complementary window.
std::string DeclarantLine(std::string_view region_key = "12<Enter>") {
  return std::string(E) + E + "12345678Z" + E + "GARCIA PEREZ, JUAN" + E + E + E +
         std::string(region_key) + "G" + E;
}

// Every refused value says why on row 23, besides the warning.
TEST_F(CoverTest, RefusedValuesSayWhyOnTheMessageRow) {
  struct Case {
    const char* what;
    std::string keys;
    std::string reason;
    bool is_new = true;
  };
  const std::string line = DeclarantLine();
  // The family of the scenario first, then new families abandoned midway.
  const std::vector<Case> cases = {
      {"death on the last day of the year",
       std::string(E) + "+" + Fields({"", "", "", "", "", "", ""}) +
           Fields({"", "", "", "<Ctrl-Y>31122017"}),
       "Fallece: 01-01-2017 a 30-12-2017", false},
      {"period of another year", "<Ctrl-Y>311216" + std::string(E), "El periodo termina en 2017"},
      {"tax number too long", std::string(E) + E + "1234567890" + E,
       "N.I.F. demasiado largo: 8 cifras como máximo"},
      {"disability 5", std::string(E) + E + "12345678Z" + E + "GARCIA" + E + "5" + E,
       "Disminuido: 1, 2, 3, 4 o en blanco"},
      {"region 14", std::string(E) + E + "12345678Z" + E + "GARCIA" + E + E + E + "14" + E,
       "Comunidad: 1 a 13 y 16 a 21"},
      {"sex 3", line + "3" + E, "Sexo: 1 Hombre o 2 Mujer"},
      {"impossible birth date", line + "1" + E + "31022017" + E, "Fecha no válida"},
      {"birth before 1884", line + "1" + E + "01011800" + E, "Nacimiento: de 1884 a 2017"},
  };
  CreateFamily();
  for (const Case& c : cases) {
    EXPECT_FALSE(RunUntilKeysEnd(c.keys, c.is_new)) << c.what;
    EXPECT_NE(station_->Row(23).find(c.reason), std::string::npos) << c.what << "\n"
                                                                   << station_->Screen();
    EXPECT_GE(station_->Bells(), 1) << c.what;
  }
}

TEST_F(CoverTest, TaxNumberTypedWithDotsIsReadWithoutThem) {
  // "12.345.678-Z" fills the field up to the hyphen; the letter is worked
  // out from the digits and accepted with Enter.
  const std::string keys = std::string(E) + E + "12.345.678-Z" + E + E;
  EXPECT_FALSE(RunUntilKeysEnd(keys));
  EXPECT_EQ(station_->At(11, 7, 10), " 12345678Z");
  EXPECT_NE(station_->Row(23).find("Dato obligatorio"), std::string::npos);  // on the name
}

// "." passes over the complementary window: the confirmation asks for what
// the tax needs of each declarant before anything is stored.
TEST_F(CoverTest, DotOverTheComplementaryWindowLeavesSexAndBirthToBeAskedFor) {
  const std::string up6 = "<Up><Up><Up><Up><Up><Up>";
  const std::string to_mark =
      std::string(E) + E + "12345678Z" + E + "GARCIA PEREZ, JUAN" + E + E + E + "12" + E + up6;
  EXPECT_FALSE(RunUntilKeysEnd(to_mark + "." + E));
  EXPECT_NE(station_->Row(23).find("Falta o es incorrecto: sexo del declarante"), std::string::npos)
      << station_->Screen();
  EXPECT_TRUE(ReadLista17(dir_).empty());

  // The key, then the editing pass again: the window this time.
  std::string keys = to_mark + "." + E + E;
  keys += Fields({"", "", "", "", "", "", "", ""}) + Adicio12("1", "01011970") + "." + E;
  keys += "+" + std::string(E);  // the family's number; the second screen's display pass
  ASSERT_TRUE(Run(keys, [](Program& p) {
    p.session.family.MNUMERO = 999;
    ENTRACAR(p);
  }));
  const auto recs = ReadLista17(dir_);
  ASSERT_NE(FindRecord(recs, 1, 0), nullptr);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["#109"], "1");
  EXPECT_EQ((*FindRecord(recs, 1, 0))["#110"], "19700101");
}

TEST(CoverGapTest, EachDeclarantNeedsSexAndBirthDate) {
  struct Case {
    const char* what;
    std::function<void(CoverData&)> change;
    int screen;
    std::string gap;
  };
  const std::vector<Case> cases = {
      {"complete", [](CoverData&) {}, 1, ""},
      {"declarant without sex", [](CoverData& d) { d.A_SEXO[0] = " "; }, 1, "sexo del declarante"},
      {"declarant without birth", [](CoverData& d) { d.A_NACI[0] = "        "; }, 1,
       "fecha de nacimiento del declarante"},
      {"spouse without birth", [](CoverData& d) { d.A_NACI[1] = "        "; }, 1,
       "fecha de nacimiento del cónyuge"},
      {"no spouse: nothing asked of person 2",
       [](CoverData& d) {
         d.MCONYUCLA = " ";
         d.A_SEXO[1] = " ";
       },
       1, ""},
      {"filing child without sex", [](CoverData& d) { d.A_SEXO[2] = " "; }, 2, "sexo del hijo 1"},
      {"child who does not file",
       [](CoverData& d) {
         d.A_HIJOCLA[0] = "-";
         d.A_SEXO[2] = " ";
       },
       2, ""},
  };
  for (const Case& c : cases) {
    CoverData d;
    d.MDECLADNI = " 12345678Z";
    d.MDECLANOM = "GARCIA PEREZ, JUAN" + std::string(17, ' ');
    d.MCOMUNFAM = 12;
    d.MCONYUCLA = "+";
    d.MCONYUDNI = " 87654321X";
    d.MCONYUNOM = "LOPEZ RUIZ, ANA" + std::string(20, ' ');
    d.MCOMUNCON = 12;
    d.A_HIJOCLA[0] = "+";
    d.A_HIJONOM[0] = "GARCIA LOPEZ, PEDRO" + std::string(16, ' ');
    d.A_HIJOFAM[0] = "0";
    d.A_HIJOCON[0] = "0";
    for (int person : {0, 1, 2}) {
      d.A_SEXO[person] = "1";
      d.A_NACI[person] = "19700101";
    }
    c.change(d);
    const std::string gap = c.screen == 1 ? FirstScreenGap(d) : SecondScreenGap(d);
    EXPECT_EQ(console::Utf8FromCp850(gap), c.gap) << c.what;
  }
}

TEST_F(CoverTest, RegionWindowLeavesNothingOnTheMessageRow) {
  // The region accepted with PgDn ends the line: the complementary window
  // follows at once, and nothing of the region's help stays beside it.
  EXPECT_FALSE(RunUntilKeysEnd(std::string(E) + E + "12345678Z" + E + "GARCIA PEREZ, JUAN" + E + E +
                               E + "12<PgDn>"));
  EXPECT_NE(station_->At(8, 36, 43).find("DATOS COMPLEMENTARIOS"), std::string::npos);
  EXPECT_EQ(station_->At(23, 1, 35), std::string(35, ' ')) << station_->Screen();
}

// One harness over every field of both cover screens: on the screen, clear
// of each other, the variable as wide as its picture, a name of its own,
// and a help line that fits the message row.
TEST(CoverDeclarationTest, EveryFieldFitsItsPlace) {
  CoverData d;
  struct Placed {
    int row, from, to;
    std::string name;
  };
  const console::ScreenOf<CoverData> first = FirstCoverScreen("20171231");
  for (const console::ScreenOf<CoverData>* screen : {&first, &SecondCoverScreen()}) {
    std::vector<Placed> placed;
    for (const auto& g : screen->groups) {
      ASSERT_FALSE(g.fields.empty()) << screen->routine;
      for (const auto& f : g.fields) {
        const console::Binding b = f.var.bind(d);
        const int text_width =
            b.kind() == console::ValueKind::kText ? static_cast<int>(b.Text().size()) : 0;
        const int width = console::Picture(f.picture, b.kind(), text_width, false).width();
        const std::string where = screen->routine + " " + b.name();
        EXPECT_GE(f.row, 5) << where;
        EXPECT_LE(f.row, 21) << where;
        EXPECT_GE(f.col, 1) << where;
        EXPECT_LE(f.col + width, 79) << where;
        if (b.kind() == console::ValueKind::kText) {
          EXPECT_EQ(text_width, width) << where;
        }
        for (const Placed& p : placed) {
          EXPECT_NE(p.name, b.name()) << where;
          if (p.row == f.row) {
            EXPECT_TRUE(f.col > p.to || f.col + width <= p.from) << where;
          }
        }
        placed.push_back({f.row, f.col, f.col + width - 1, b.name()});
        const std::string text = f.options.text_of ? f.options.text_of(d) : f.options.text;
        const std::size_t prefix = f.options.help == console::kHelpOptional   ? 27
                                   : f.options.help == console::kHelpRequired ? 16
                                                                              : 0;
        EXPECT_LE(4 + prefix + text.size(), 79u) << where;
      }
    }
  }
}

}  // namespace
}  // namespace libratex::entry
