/*
 * Drives DeclarationPath on a headless screen from a fixed key script, with every entry procedure
 * of the Dispatch replaced by a recorder and the family status, family release and family prompt
 * answered from fixture fields. Run resets all recorded state before each drive, so one test can
 * call it several times. Drawing is checked through screen text, and the order and options of the
 * entries run are checked through called_. When the key script runs out the path is cut short by
 * ScriptExhausted, which leaves the screen as it was at that moment.
 */
#include "shell/declaration.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "console/cp850.h"
#include "console/headless.h"
#include "shell/screens.h"

namespace libratex::shell {
namespace {

using console::Cp850;

// The declaration path on a headless screen, with family selection and the
// family record replaced by a script: the first selection picks family 12,
// the next one leaves.
class DeclarationTest : public ::testing::Test {
 protected:
  void Run(std::string_view keys) {
    offered_.clear();
    called_.clear();
    released_ = 0;
    // A fresh session starts with family number 0, which is what the first prompt records in
    // offered_.
    session_ = {};
    ui_ = console::MakeHeadlessUi(keys);
    ui_->MMARCO = Cp850("╔═╗║╝═╚║");
    entry::Program p{*ui_, session_, settings_};
    BuildMenuScreen(p);
    Dispatch d;
    d.F_RENTA = [this](entry::Program& prog) {
      // Records the family number seen at each prompt: 0 on the first, then 12 once this script
      // has set it.
      offered_.push_back(prog.session.family.MNUMERO);
      if (offered_.size() > 1) return std::string("-");
      prog.session.family.MNUMERO = 12;
      prog.session.family.MNOMBRE = "GARCIA PEREZ, ANA" + std::string(18, ' ');
      prog.session.family.MREGISLIS = 3;
      // Returning the option means a family was chosen and reserved, so the declaration menu
      // follows.
      return prog.ui.MOPCION;
    };
    d.family_status = [this](entry::Program&) { return status_; };
    d.release_family = [this](entry::Program&) { ++released_; };
    // Each entry records its name, the option it was given and whether the
    // header line was on the screen.
    for (auto [member, name] : std::initializer_list<std::pair<Procedure Dispatch::*, const char*>>{
             {&Dispatch::ENTRACAR, "ENTRACAR"},
             {&Dispatch::ENTRAREN, "ENTRAREN"},
             {&Dispatch::ENTRAPAT, "ENTRAPAT"},
             {&Dispatch::ENTRAACA, "ENTRAACA"},
             {&Dispatch::ENTRAVIS, "ENTRAVIS"},
             {&Dispatch::ENTVISPA, "ENTVISPA"},
             {&Dispatch::ENTESTAD, "ENTESTAD"},
             {&Dispatch::IMPRDIRE, "IMPRDIRE"}})
      d.*member = [this, name = std::string(name)](entry::Program& prog) {
        // The header counts as present when row 1, from column 4, holds the 13 characters of the
        // family label.
        const bool header = prog.ui.screen().TextAt(1, 4, 13) == "Familia    : ";
        const bool title = prog.ui.screen().RowText(3).find("PREPARAR") != std::string::npos;
        // Each record reads like "ENTRAVIS 2 H": the option the entry received, then H for the
        // header and T for the menu title.
        called_.push_back(name + " " + prog.ui.MOPCION + (header ? " H" : "") +
                          (title ? " T" : ""));
      };
    // An empty or spent key script throws on the next read; ended_ is true only when the path
    // returned on its own.
    try {
      DeclarationPath(p, d);
      ended_ = true;
    } catch (const console::ScriptExhausted&) {
      ended_ = false;
    }
  }
  std::string Row(int r) const { return ui_->screen().RowText(r); }
  // The width is that of the CP850 bytes, one per character, so "Carátula" spans 8 columns, not
  // its 9 UTF-8 bytes.
  std::string At(int r, int c, std::string_view utf8) const {
    return ui_->screen().TextAt(r, c, static_cast<int>(Cp850(utf8).size()));
  }

  std::unique_ptr<console::Ui> ui_;
  entry::Session session_;
  store::Settings settings_;
  // Defaults to blank fields, the unfinished state, unless a test sets it.
  FamilyStatus status_;
  std::vector<int> offered_;
  std::vector<std::string> called_;
  int released_ = 0;
  bool ended_ = false;
};

TEST_F(DeclarationTest, MenuOfTheChosenFamily) {
  Run("");
  // With no keys the path stops at the first option read, so the menu screen is left as it was
  // drawn.
  EXPECT_EQ(At(3, 25, " 1.- PREPARAR DECLARACIONES "), Cp850(" 1.- PREPARAR DECLARACIONES "));
  EXPECT_EQ(At(1, 4, "Familia    :  12 GARCIA PEREZ, ANA"),
            Cp850("Familia    :  12 GARCIA PEREZ, ANA"));
  const std::pair<int, const char*> rows[] = {
      {5, "[1] Datos de Carátula"},       {7, "[2] Datos de Renta"},
      {9, "[3] Datos de Patrimonio"},     {11, "[4] Acabar Declaraciones"},
      {13, "[5] Visualizar Renta"},       {15, "[6] Visualizar Patrimonio"},
      {17, "[7] Visualizar Estadística"}, {19, "[8] Impresión/Preparación Directa"}};
  // Options are on odd rows from 5 to 19 at column 18; the row number labels any failure.
  for (const auto& [row, text] : rows) EXPECT_EQ(At(row, 18, text), Cp850(text)) << row;
}

TEST_F(DeclarationTest, RefusedOptionsShowWhyInTheNextPrompt) {
  const struct {
    const char* ELEDECLAR;
    const char* PATIMPRES;
    const char* key;
    const char* refusal;  // "" when the option runs
    // The entry record expected when the option runs; entries for options 5 to 8 receive option
    // "2".
    const char* runs;
  } cases[] = {
      {" ", "  ", "5", " ¡ RENTA INACABADA !", ""},
      {"0", "0 ", "5", " ¡ RENTA SIN ACTIVAR !      ", ""},
      {"1", "1 ", "5", "", "ENTRAVIS 2 H"},
      {"0", "0 ", "4", " ¡ SIN ACTIVAR DATOS ECONOMICOS !", ""},
      {"0", "1 ", "4", "", "ENTRAACA 4 H"},
      {"1", "0 ", "4", "", "ENTRAACA 4 H"},
      {"1", "  ", "6", " ¡ PATRIMONIO INACABADO !", ""},
      {"1", "0 ", "6", " ¡ PATRIMONIO SIN ACTIVAR ! ", ""},
      {"1", "1I", "6", "", "ENTVISPA 2 H"},
      {" ", "  ", "1", "", "ENTRACAR 1 H"},
  };
  for (const auto& c : cases) {
    // Set before Run so that family_status returns this pair when the option is checked.
    status_ = {c.ELEDECLAR, c.PATIMPRES};
    Run(c.key);
    const std::string prompt = Cp850("¿ OPCION ?    [ ]  [-] Salir");
    if (*c.refusal) {
      // The refusal follows the prompt at column 4, and its trailing blanks are part of the
      // comparison.
      EXPECT_EQ(Row(23).substr(4, prompt.size() + Cp850(c.refusal).size()),
                prompt + Cp850(c.refusal))
          << c.key << " " << c.ELEDECLAR << c.PATIMPRES;
      EXPECT_EQ(Row(1).substr(4, 13), "Familia    : ");
      // A refused option runs no entry and keeps the family header on screen.
      EXPECT_TRUE(called_.empty());
    } else {
      EXPECT_EQ(called_, std::vector<std::string>{c.runs})
          << c.key << " " << c.ELEDECLAR << c.PATIMPRES;
    }
  }
}

TEST_F(DeclarationTest, EntriesRunUnderTheHeaderWithoutTheTitle) {
  status_ = {"1", "1 "};
  // With both taxes activated every option is accepted; none of the entries sees the menu title on
  // row 3.
  Run("12345678");
  EXPECT_EQ(called_, (std::vector<std::string>{"ENTRACAR 1 H", "ENTRAREN 2 H", "ENTRAPAT 3 H",
                                               "ENTRAACA 4 H", "ENTRAVIS 2 H", "ENTVISPA 2 H",
                                               "ENTESTAD 2 H", "IMPRDIRE 2 H"}));
}

TEST_F(DeclarationTest, LeavingReleasesTheFamilyAndOffersItAgain) {
  // "1" runs ENTRACAR and "-" leaves the menu; the family is then released once and the prompt is
  // asked again.
  Run("1 -");
  EXPECT_TRUE(ended_);
  EXPECT_EQ(released_, 1);
  ASSERT_EQ(offered_.size(), 2u);
  EXPECT_EQ(offered_[0], 0);
  // The second prompt still sees family 12, so releasing it does not clear the session's family
  // number.
  EXPECT_EQ(offered_[1], 12);
  EXPECT_EQ(ui_->MMENSAJE, "");
}

}  // namespace
}  // namespace libratex::shell
