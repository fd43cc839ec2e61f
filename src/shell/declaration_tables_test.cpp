#include "shell/declaration.h"

#include <gtest/gtest.h>

#include <functional>

#include "entry/test_office.h"

namespace libratex::shell {
namespace {

using entry::testing::FindRecord;
using entry::testing::ReadLista17;
using entry::testing::Station;

constexpr const char* E = "<Enter>";

std::string Fields(std::initializer_list<std::string_view> values) {
  std::string keys;
  for (std::string_view v : values) keys += std::string(v) + E;
  return keys;
}

// A new family: declarant 1 with a spouse, no children.
std::string NewFamilyKeys() {
  std::string k = "+";  // the family prompt's "(+) Alta"
  k += Fields({""});
  k += Fields({"", "12345678Z", "GARCIA PEREZ, JUAN", "", "", "12", "G"});
  k += Fields({"1", "01011970", "", ""});
  k += Fields({"CALLE", "MAYOR", "1", "", "", "", "", "28001", "MADRID", "MADRID", "", ""});
  k += Fields({"+", "87654321X", "LOPEZ RUIZ, ANA", "", "", ""});
  k += Fields({"2", "02021972", "", ""});
  k += E;    // store the first screen
  k += "+";  // next number
  k += E;    // second screen, display pass: leave
  return k;
}

class DeclarationMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = entry::testing::MakeTempDir("declmenu");
    entry::testing::WriteOffice(dir_);
    station_ = std::make_unique<Station>(dir_);
  }
  void TearDown() override {
    station_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Runs the declaration path; true when it returned to the main menu,
  // false when the keys ran out with a prompt waiting.
  bool Path(std::string_view keys) {
    entry::Program& p = station_->Start(keys);
    try {
      DeclarationPath(p, Dispatch{});
      return true;
    } catch (const console::ScriptExhausted&) {
      return false;
    }
  }
  // Frees the family a run left reserved when its keys ran out in the menu.
  void Release() { ReleaseFamily(station_->program()); }
  std::string dir_;
  std::unique_ptr<Station> station_;
};

TEST_F(DeclarationMenuTest, CreateLeaveFindAgainAndEdit) {
  // Create, see the menu of the new family, leave it: the prompt offers the
  // same number and the family is free again.
  ASSERT_FALSE(Path(NewFamilyKeys() + "-"));
  EXPECT_EQ(station_->At(23, 4, 11), "¿ FAMILIA ?");
  EXPECT_EQ(station_->At(23, 17, 3), "  1");
  auto recs = ReadLista17(dir_);
  ASSERT_NE(FindRecord(recs, 1, 0), nullptr);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["CARACTER"], "");
  EXPECT_EQ(station_->session().family.MNUMERO, 1);

  // Find it by a name search, then by number; its menu; the guards of an
  // unactivated family; cover data revised with a new telephone.
  std::string k = ".GAR";
  k += E;
  ASSERT_FALSE(Path(k));
  EXPECT_EQ(station_->At(15, 37, 24), "  1/1 GARCIA PEREZ, JUAN");
  EXPECT_EQ(station_->At(16, 36, 43), std::string(43, ' '));  // the spouse's name does not match
  k += "1";
  k += E;
  k += "5";
  ASSERT_FALSE(Path(k));
  Release();
  EXPECT_EQ(station_->At(1, 4, 35), "Familia    :   1 GARCIA PEREZ, JUAN");
  EXPECT_EQ(station_->At(5, 18, 21), "[1] Datos de Carátula");
  EXPECT_NE(station_->Row(23).find("¡ RENTA SIN ACTIVAR !"), std::string::npos)
      << station_->Row(23);
  k += "4";
  ASSERT_FALSE(Path(k));
  Release();
  EXPECT_NE(station_->Row(23).find(" ¡ SIN ACTIVAR DATOS ECONOMICOS !"), std::string::npos);
  k += "1+";  // cover data: display pass, then revise
  k += Fields({"", "", "", "", "", "", "", ""}) + Fields({"", "", "", ""});
  k += Fields({"", "", "", "", "", "", "<Ctrl-Y>912345678", "", "", "", "", ""});
  k += Fields({"", "", "", "", "", ""}) + Fields({"", "", "", ""});
  k += E;  // store
  k += E;  // second screen as is
  k += "-";
  ASSERT_FALSE(Path(k));
  EXPECT_EQ(station_->At(23, 17, 3), "  1");
  recs = ReadLista17(dir_);
  EXPECT_EQ((*FindRecord(recs, 1, 0))["TELEFONO"], "912345678");
  EXPECT_EQ((*FindRecord(recs, 1, 0))["CARACTER"], "");
  EXPECT_EQ((*FindRecord(recs, 1, 0))["ELEDECLAR"], "0");
}

TEST_F(DeclarationMenuTest, FamilyInUseAtAnotherStationIsRefused) {
  ASSERT_FALSE(Path(NewFamilyKeys()));  // still in the new family's menu
  Station other(dir_);
  entry::Program& q = other.Start("1<Enter>");
  try {
    DeclarationPath(q, Dispatch{});
  } catch (const console::ScriptExhausted&) {
  }
  EXPECT_NE(other.Row(23).find("(+) Alta  ¡ RESERVADA !"), std::string::npos) << other.Row(23);
}

TEST_F(DeclarationMenuTest, WithoutTablesTheOptionSaysItIsNotAvailable) {
  entry::Program& p = station_->Start("");
  p.office = nullptr;
  EXPECT_THROW(DeclarationPath(p, Dispatch{}), console::ScriptExhausted);
  EXPECT_NE(station_->Row(23).find("OPCION NO DISPONIBLE"), std::string::npos) << station_->Row(23);
}

}  // namespace
}  // namespace libratex::shell
