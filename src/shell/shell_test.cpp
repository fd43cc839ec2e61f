#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "console/cp850.h"
#include "console/headless.h"
#include "console/test_support.h"
#include "console/ui.h"
#include "shell/menus.h"
#include "shell/red.h"
#include "shell/startup.h"
#include "store/layouts.h"
#include "store/office.h"
#include "store/prepare.h"

namespace libratex::shell {
namespace {

namespace fs = std::filesystem;
using console::Cp850;

// A fresh office in a temporary directory, and the program run in it on a
// headless screen with a script of keys.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = console::testing::FreshTestDir("shell_test");
    root_ = dir_;
    // An installation as delivered, whose tables a first start has put in
    // place; the settings are still the delivered copy.
    Deliver(dir_);
    store::Office office;
    store::Messages notes;
    ASSERT_TRUE(store::PrepareAndOpen(dir_.string(), office, notes).ok());
    ASSERT_TRUE(office.Close().ok());
    // Every procedure the menus call records its name and the option.
    const auto recorder = [this](const char* name) {
      return [this, name](entry::Program& p) { called_.push_back(name + (" " + p.ui.MOPCION)); };
    };
    Dispatch& d = dispatch_;
    d.ENTRACAR = recorder("ENTRACAR");
    d.ENTRAIMP = recorder("ENTRAIMP");
    d.ENTIMPPA = recorder("ENTIMPPA");
    d.ENTRALIS = recorder("ENTRALIS");
    d.ENTRAMAN = recorder("ENTRAMAN");
    d.ENTRADES = recorder("ENTRADES");
    d.F_RENTA = [this](entry::Program& p) {
      called_.push_back("F_RENTA " + p.ui.MMENSAJE);
      return std::string("-");
    };
  }
  void TearDown() override { fs::remove_all(root_); }
  static void Deliver(const fs::path& dir) {
    for (const auto& f : fs::directory_iterator(fs::path(LIBRATEX_BINARY_DIR) / "delivered"))
      fs::copy_file(f.path(), dir / f.path().filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(LIBRATEX_SOURCE_DIR) / "data" / "RENMEMOR.RES", dir / "RENMEMOR.RES",
                  fs::copy_options::overwrite_existing);
  }

  // Runs the program with `keys`.  Returns the screen where it stopped:
  // where the keys ran out, or the last screen when the program ended.
  void Run(std::string_view keys, bool colour_display = true) {
    called_.clear();
    ui_ = std::make_unique<console::Ui>(
        std::make_unique<console::HeadlessBackend>(keys, colour_display));
    console::Ui* ui = ui_.get();
    try {
      status_ = RED(*ui, RedOptions{dir_.string(), {}, dispatch_});
      ended_ = true;
      rows_ = Rows(console::ScreenText(ui->screen()));
    } catch (const console::ScriptExhausted& e) {
      ended_ = false;
      rows_ = Rows(e.screen());
    }
    const auto& backend = static_cast<console::HeadlessBackend&>(ui->backend());
    bells_ = backend.bells();
    shown_ = backend.ShownText();
    left_on_exit_ = backend.left_on_exit();
  }
  static std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) rows.push_back(Cp850(line));
    rows.resize(25);
    return rows;
  }
  // CP850 text of the screen at (row, col), as long as `utf8` is.
  std::string At(int row, int col, std::string_view utf8) const {
    return rows_[row].substr(col, Cp850(utf8).size());
  }
  void ExpectAt(int row, int col, std::string_view utf8) const {
    EXPECT_EQ(At(row, col, utf8), Cp850(utf8)) << "row " << row << ":\n" << Screen();
  }
  std::string Screen() const {
    std::string s;
    for (const auto& r : rows_) s += console::Utf8FromCp850(r) + "\n";
    return s;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  fs::path root_;
  fs::path dir_;
  Dispatch dispatch_;
  std::vector<std::string> called_;
  std::unique_ptr<console::Ui> ui_;
  std::vector<std::string> rows_;
  bool ended_ = false;
  int status_ = -1;
  int bells_ = 0;
  std::string shown_;         // the screen as last shown to the user
  std::string left_on_exit_;  // the line left on the user's screen at the end
};

constexpr char kPrompt[] = "¿ OPCION ?    [ ]  [-] Salir";

TEST_F(ShellTest, FirstStartShowsTitleThenMainMenu) {
  dir_ /= "NUEVA";  // only what the installation delivers
  fs::create_directories(dir_);
  Deliver(dir_);
  Run("");
  EXPECT_NE(rows_[23].find(Cp850("Primera instalación")), std::string::npos) << Screen();
  // The message fills the row: the program says it waits for a key.
  EXPECT_NE(rows_[21].find("Pulse una tecla"), std::string::npos) << Screen();
  Run("");  // the tables are in place now: straight to the title screen
  ExpectAt(23, 4, "Pulse cualquier tecla para continuar . . .");
  EXPECT_TRUE(fs::exists(dir_ / "LISTA17.DBF"));
  EXPECT_NE(rows_[6].find("LIBRATEX-17"), std::string::npos) << Screen();
  EXPECT_NE(rows_[12].find("EJERCICIO 2017"), std::string::npos) << Screen();
  // The delivered settings became the office's settings.
  EXPECT_TRUE(fs::exists(dir_ / "RENMEMOR.MEM"));
  EXPECT_FALSE(fs::exists(dir_ / "RENMEMOR.RES"));

  Run("x");
  ExpectAt(3, 29, " MENU DE LIBRATEX-17 ");
  const struct {
    int row;
    const char* text;
  } rows[] = {{8, "[1] Preparar Declaraciones"},     {10, "[2] Imprimir Rentas"},
              {12, "[3] Imprimir Patrimonios"},      {14, "[4] Listados Informativos"},
              {16, "[5] Mantenimiento de Ficheros"}, {18, "[6] Utilidades Despacho"}};
  for (const auto& r : rows) ExpectAt(r.row, 18, r.text);
  ExpectAt(23, 4, kPrompt);
  ExpectAt(2, 0, "╔═");
  ExpectAt(3, 1, "░");
  ExpectAt(24, 78, "═╝");
}

TEST_F(ShellTest, SubMenusShowTheirTitlesAndOptions) {
  const struct {
    const char* keys;
    int title_col;
    const char* title;
    std::vector<std::pair<int, const char*>> rows;
  } menus[] = {
      {"x4",
       26,
       " 4.- LISTADOS INFORMATIVOS ",
       {{6, "[1] De Declaraciones Inacabadas"},
        {8, "[2] De Rentas Pendientes de Imprimir"},
        {10, "[3] Sin uso"},
        {12, "[4] De Rentas Impresas"},
        {14, "[5] Sin uso"},
        {16, "[6] Total de Declarantes"},
        {18, "[7] De Partidas Pendientes de Aplicar"},
        {20, "[8] Para Solicitud de Datos 2018"}}},
      {"x5",
       24,
       " 5.- MANTENIMIENTO DE FICHEROS ",
       {{8, "[1] Restaurar Indices"},
        {10, "[2] Recuperar Cabeceras de 2016"},
        {12, "[3] Eliminar una Declaración"},
        {14, "[4] Configuraciones"}}},
      {"x6",
       27,
       " 6.- UTILIDADES DESPACHO ",
       {{8, "[1] Modificar Cabecera Impresos"},
        {10, "[2] Facturación Automática"},
        {12, "[3] Editar Circulares"},
        {14, "[4] Listado de Facturas"},
        {16, "[5] Imprimir Facturas"},
        {18, "[6] Imprimir Circulares"},
        {20, "[7] Imprimir Etiquetas"}}},
  };
  for (const auto& m : menus) {
    Run(m.keys);
    ExpectAt(3, m.title_col, m.title);
    for (const auto& [row, text] : m.rows) ExpectAt(row, 18, text);
    ExpectAt(23, 4, kPrompt);
  }
  // Without activity files the import is not offered.
  EXPECT_EQ(rows_.size(), 25u);
  Run("x5");
  EXPECT_EQ(At(16, 18, "[5] Importar Ficheros"), std::string(21, ' '));
}

TEST_F(ShellTest, ImportOptionOnlyWithActivityFiles) {
  WriteFile("AGREM17.TXT", "");
  Run("x5");
  ExpectAt(16, 18, "[5] Importar Ficheros");
  Run("x55");  // accepted: the maintenance entry runs
  EXPECT_EQ(called_, std::vector<std::string>{"ENTRAMAN 5"});
  fs::remove(dir_ / "AGREM17.TXT");
  Run("x55");  // no longer offered: refused, the prompt stays
  ExpectAt(23, 4, "¿ OPCION ?    [5]  [-] Salir");
  EXPECT_EQ(At(16, 18, "[5] Importar Ficheros"), std::string(21, ' '));
}

TEST_F(ShellTest, ListingsMenuRefusesUnusedOptions) {
  Run("x4");
  const int before = bells_;
  for (const char* keys : {"x43", "x45", "x49"}) {
    Run(keys);
    ExpectAt(3, 26, " 4.- LISTADOS INFORMATIVOS ");
    ExpectAt(23, 4, std::string("¿ OPCION ?    [") + keys[2] + "]  [-] Salir");
    EXPECT_GT(bells_, before) << keys;  // the refusal sounds the warning
  }
  Run("x41");  // the listing runs, then the sub-menu is shown again
  EXPECT_EQ(called_, std::vector<std::string>{"ENTRALIS 1"});
  ExpectAt(3, 26, " 4.- LISTADOS INFORMATIVOS ");
  ExpectAt(23, 4, kPrompt);
  Run("x4124678");
  EXPECT_EQ(called_, (std::vector<std::string>{"ENTRALIS 1", "ENTRALIS 2", "ENTRALIS 4",
                                               "ENTRALIS 6", "ENTRALIS 7", "ENTRALIS 8"}));
  Run("x4-");  // "-" goes back to the main menu
  ExpectAt(3, 29, " MENU DE LIBRATEX-17 ");
}

TEST_F(ShellTest, MainMenuEntriesReachTheirProcedures) {
  Run("x12351-647-");
  EXPECT_EQ(called_, (std::vector<std::string>{"F_RENTA (+) Alta ", "ENTRAIMP 2", "ENTIMPPA 3",
                                               "ENTRAMAN 1", "ENTRADES 4", "ENTRADES 7"}));
  // Back from the family prompt the main menu carries no message.
  Run("x1");
  ExpectAt(3, 29, " MENU DE LIBRATEX-17 ");
  ExpectAt(23, 4, kPrompt);
  EXPECT_EQ(rows_[23].find("Alta"), std::string::npos);
}

TEST_F(ShellTest, OptionOneLeadsToTheFamilyPrompt) {
  // The real family prompt reads the tables that start-up opened.
  dispatch_.F_RENTA = F_RENTA;
  Run("x1");
  EXPECT_NE(rows_[23].find(Cp850("¿ FAMILIA ?")), std::string::npos) << Screen();
}

TEST_F(ShellTest, ExitConfirmation) {
  Run("x-");
  ExpectAt(3, 29, " SALIR DEL PROGRAMA ");
  ExpectAt(23, 4, "¿ SEGURO ?    [ ]  [+] Sí / [-] Volver al Menú");
  EXPECT_NE(rows_[6].find("LIBRATEX-17"), std::string::npos) << Screen();

  Run("x-a<Enter> <Enter>");  // only "+" or "-" answer it
  EXPECT_FALSE(ended_);
  ExpectAt(3, 29, " SALIR DEL PROGRAMA ");

  Run("x--");
  EXPECT_FALSE(ended_);
  ExpectAt(3, 29, " MENU DE LIBRATEX-17 ");
  ExpectAt(8, 18, "[1] Preparar Declaraciones");
  EXPECT_TRUE(ui_->A_VENTANA.empty());  // the title window was closed again

  fs::remove(dir_ / "RENMEMOR.MEM");
  WriteFile("RENMEMOR.RES", "MMEMCOLOR C \"-\"\n");
  Run("x--4-");
  ExpectAt(3, 29, " MENU DE LIBRATEX-17 ");
  EXPECT_EQ(ReadFile("RENMEMOR.MEM"), "MMEMCOLOR C \"-\"\n");  // nothing saved without "+"

  Run("x-+");
  EXPECT_TRUE(ended_);
  ExpectAt(23, 4, "Salida de LIBRATEX-17. Gracias por su utilización");
  // Seen, not only drawn: no key wait follows the goodbye.
  EXPECT_NE(shown_.find("Salida de LIBRATEX-17. Gracias por su utilización"), std::string::npos)
      << shown_;
  EXPECT_EQ(left_on_exit_, "Salida de LIBRATEX-17. Gracias por su utilización");
  EXPECT_TRUE(fs::exists(dir_ / "RENMEMOR.MEM"));
}

TEST_F(ShellTest, FixedSettingsAreReplacedAtEveryStartAndAllAreSaved) {
  fs::remove(dir_ / "RENMEMOR.RES");
  WriteFile("RENMEMOR.MEM",
            "MMEMDIRANT C \"RENTA99\"\n"
            "MMEM1BLO1 C \"1 \"\n"
            "MMEMIMPOR C \"+\"\n"
            "MMEMLUGAR C \"A Coru%A5a    \"\n"
            "MMEMPROPIA N 5\n");
  Run("x-+");
  ASSERT_TRUE(ended_);
  store::Settings saved;
  ASSERT_TRUE(saved.Load((dir_ / "RENMEMOR.MEM").string()).ok());
  namespace setting = store::setting;
  EXPECT_EQ(saved.Get(setting::MMEMDIRANT), "RENTA16");
  EXPECT_EQ(saved.Get(setting::MMEM1BLO1), "1 2 3 4 5 6 7 8 9 1011121314D S ");
  EXPECT_EQ(saved.Get(setting::MMEMIMPOR), "-");
  EXPECT_EQ(saved.Get(setting::MMEMLUGAR),
            "A Coru\xA5"
            "a    ");
  EXPECT_TRUE(saved.Has("MMEMPROPIA"));
  // Settings the file lacked get the installation's values.
  EXPECT_EQ(saved.Get(setting::MMEMCONFIR), "+");
  EXPECT_EQ(saved.Get(setting::MMEMPAGINA), 72);
}

TEST_F(ShellTest, MonochromeDisplayTurnsColourOff) {
  Run("x-+", /*colour_display=*/false);  // the delivered settings ask for colour
  ASSERT_TRUE(ended_);
  store::Settings saved;
  ASSERT_TRUE(saved.Load((dir_ / "RENMEMOR.MEM").string()).ok());
  EXPECT_EQ(saved.Get(store::setting::MMEMCOLOR), "-");
  Run("x-+");
  ASSERT_TRUE(saved.Load((dir_ / "RENMEMOR.MEM").string()).ok());
  EXPECT_EQ(saved.Get(store::setting::MMEMCOLOR), "-");  // not turned on again by itself
}

TEST_F(ShellTest, DamagedSettingsFileIsReportedAndTheProgramStarts) {
  fs::remove(dir_ / "RENMEMOR.RES");
  WriteFile("RENMEMOR.MEM", "MMEMCOLOR C \"+\"\nMMEMCONFIR C \"+\nMMEMPAGINA C \"66\"\n");
  Run("");
  ExpectAt(23, 4, "RENMEMOR.MEM línea 2 dañada: se ignora. Pulse una tecla");
  Run("x");
  ExpectAt(23, 4, "RENMEMOR.MEM línea 3: MMEMPAGINA de tipo erróneo. Pulse una tecla");
  Run("xx");
  ExpectAt(23, 4, "Pulse cualquier tecla para continuar . . .");
  Run("xxx");
  ExpectAt(3, 29, " MENU DE LIBRATEX-17 ");
}

// Tables the program cannot use stop the start: the refusal naming the
// file, then what repairs it, then a non-zero exit status.
TEST_F(ShellTest, StartRefusedByADamagedTableSaysTheRemedyAndFails) {
  struct Case {
    const char* name;
    std::function<void(std::string& lista)> damage;
    const char* refusal;
    const char* remedy;
  };
  const Case cases[] = {
      {"a renamed field",
       [](std::string& b) {
         const int pos = *store::Lista17Layout().Position("COMUNIDAD");
         std::memcpy(&b[32 * pos], "COMU\0\0\0\0\0", 9);
       },
       "Estructura de tabla no esperada (LISTA17.DBF, campo COMU)",
       "Restaure esa tabla de una copia de seguridad"},
      {"records counted beyond the file",
       [](std::string& b) { b[4] = static_cast<char>(b[4] + 5); }, "Fichero dañado (LISTA17.DBF)",
       "Salga en todos los puestos y ejecute: libratex-tool reindex"},
  };
  const std::string good = ReadFile("LISTA17.DBF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    WriteFile("LISTA17.DBF", bytes);
    Run("");
    ExpectAt(23, 4, c.refusal);
    Run("x");
    ExpectAt(23, 4, c.remedy);
    Run("xx");
    EXPECT_TRUE(ended_) << Screen();
    EXPECT_EQ(status_, 1);
    EXPECT_EQ(ReadFile("LISTA17.DBF"), bytes);
  }
  WriteFile("LISTA17.DBF", good);
  Run("");
  ExpectAt(23, 4, "Pulse cualquier tecla para continuar . . .");
}

TEST_F(ShellTest, NoSettingsFileAtAllStartsWithInstallationValues) {
  fs::remove(dir_ / "RENMEMOR.RES");
  Run("");
  EXPECT_NE(rows_[23].find("RENMEMOR.MEM ni RENMEMOR.RES"), std::string::npos) << Screen();
  Run("xx-+");
  ASSERT_TRUE(ended_);
  store::Settings saved;
  ASSERT_TRUE(saved.Load((dir_ / "RENMEMOR.MEM").string()).ok());
  EXPECT_EQ(saved.Get(store::setting::MMEMAVISO), "\a");
  EXPECT_EQ(saved.Get(store::setting::MMEMCOLOR), "-");
}

TEST_F(ShellTest, LoadOfficeSettings) {
  fs::remove(dir_ / "RENMEMOR.RES");
  WriteFile("RENMEMOR.MEM", "MMEMCONFIR C \"-\"\n");  // no MMEMCOLOR
  store::Settings s;
  SettingsStart start = LoadOfficeSettings(s, dir_.string());
  EXPECT_FALSE(start.renamed_reserve);
  EXPECT_TRUE(start.messages.empty());
  EXPECT_EQ(s.Get(store::setting::MMEMCOLOR), "-");  // the code default applies
  EXPECT_EQ(s.Get(store::setting::MMEMCONFIR), "-");
  EXPECT_EQ(UiConfigFrom(s).MMEMCONFIR, "-");
}

TEST_F(ShellTest, ImporFollowsTheActivityFiles) {
  EXPECT_EQ(ComputeImpor(dir_.string()), "-");
  for (const char* name : {"EMPDN17.TXT", "EMPDS17.TXT", "EMPEM17.TXT", "AGREM17.TXT"}) {
    WriteFile(name, "");
    EXPECT_EQ(ComputeImpor(dir_.string()), "+") << name;
    fs::remove(dir_ / name);
  }
  WriteFile("EMPDN17.DBF", "");  // only the exported text files count
  EXPECT_EQ(ComputeImpor(dir_.string()), "-");
}

}  // namespace
}  // namespace libratex::shell
