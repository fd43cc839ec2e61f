// A damaged or foreign office: what the program refuses, what check finds
// and names a remedy for, and what reindex repairs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "store/check.h"
#include "store/dbf_format.h"
#include "store/layouts.h"
#include "store/ndx.h"
#include "store/office.h"
#include "store/testing.h"

namespace libratex::store {
namespace {

const std::string kDir = "office";

uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i, v >>= 8) b[at + i] = static_cast<char>(v & 0xFF);
}

// An office on an in-memory disk, and the bytes of its files.
struct OfficeFiles {
  // `families` families, each with its family record and declarant 1, in
  // record order: family f is records 2f-1 (family) and 2f (declarant 1).
  void MakeOffice(int families) {
    ASSERT_OK(env_.CreateDir(kDir));
    ASSERT_OK(CreateEmptyOffice(&env_, kDir));
    Office office;
    ASSERT_OK(office.Open(&env_, kDir));
    Table& lista = office.LISTA17();
    for (int f = 1; f <= families; ++f)
      for (int d = 0; d <= 1; ++d) {
        ASSERT_OK(lista.AppendBlank());
        ASSERT_OK(lista.SetNumber("RENTANUM", f));
        ASSERT_OK(lista.SetNumber("DECLANUM", d));
        ASSERT_OK(lista.SetString("DECLANOM", "FAMILIA " + std::to_string(f)));
        ASSERT_OK(lista.SetString("DECLANAC", "19700101"));
        ASSERT_OK(lista.Flush());
      }
    ASSERT_OK(office.Close());
  }

  std::string& Bytes(const std::string& file) { return *env_.Contents(kDir + "/" + file); }

  // Byte offset of a field of a record in a table file.
  size_t FieldAt(const std::string& file, uint32_t recno, const char* field) {
    const std::string& b = Bytes(file);
    const uint32_t header = layout::Get(b.data(), layout::dbf::kHeaderLength);
    const uint32_t length = layout::Get(b.data(), layout::dbf::kRecordLength);
    const TableLayout* l = file == "LISTA17.DBF" ? &Lista17Layout() : &RentablaLayout();
    size_t at = header + static_cast<size_t>(recno - 1) * length;
    if (field == nullptr) return at;  // the deletion flag
    at += 1;
    for (const LayoutField& f : l->fields) {
      if (f.name == field) return at;
      at += f.length;
    }
    ADD_FAILURE() << "no field " << field;
    return 0;
  }

  // The leaf entry of LISTA17.NDX holding `key`: offset of its record number.
  size_t LeafEntry(const std::string& key) {
    const std::string& b = Bytes("LISTA17.NDX");
    for (size_t page = 512; page < b.size(); page += 512) {
      const uint32_t n = Get32(b, page);
      for (uint32_t i = 0; i < n && n <= 42; ++i) {
        const size_t e = page + 4 + i * 12;
        if (Get32(b, e) == 0 && b.compare(e + 8, 4, key) == 0) return e + 4;
      }
    }
    ADD_FAILURE() << "no leaf entry " << key;
    return 0;
  }

  std::vector<std::string> Check() {
    std::vector<std::string> problems;
    EXPECT_OK(CheckDirectory(&env_, kDir, &problems));
    return problems;
  }

  MemEnv env_;
};

class DamagedOfficeTest : public ::testing::Test, public OfficeFiles {};

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// One record number changed in LISTA17.NDX: the entry of family 2's record
// leads to declarant 1 of family 1.  Seeking family 2, and walking onto that
// entry from family 1, must both refuse rather than land there.
TEST_F(DamagedOfficeTest, IndexEntryLeadingToAnotherKeyIsRefused) {
  MakeOffice(3);
  Put32(Bytes("LISTA17.NDX"), LeafEntry("  20"), 2);

  struct Case {
    const char* name;
    std::function<Status(Table&)> move;
  };
  const Case cases[] = {
      {"seek", [](Table& t) { return t.Seek("  2"); }},
      {"skip",
       [](Table& t) {
         LIBRATEX_RETURN_IF_ERROR(t.Seek("  11"));
         return t.Skip(1);
       }},
      {"walk from the top",
       [](Table& t) {
         LIBRATEX_RETURN_IF_ERROR(t.GoTop());
         while (!t.Eof()) LIBRATEX_RETURN_IF_ERROR(t.Skip(1));
         return Status::OK();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Office office;
    ASSERT_OK(office.Open(&env_, kDir));
    Table& lista = office.LISTA17();
    Status s = c.move(lista);
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.IsDamagedIndex()) << s.ToString();
    EXPECT_EQ(s.Texto(), "Índice dañado: LISTA17.NDX. Use Restaurar Índices");
    // The screen's form of the same words, in code page 850.
    EXPECT_EQ(s.Mensaje(),
              "\xD6"
              "ndice da\xA4"
              "ado: LISTA17.NDX. Use Restaurar \xD6"
              "ndices");
    // Nothing to write through: the table is off every record.
    EXPECT_TRUE(lista.Eof());
    EXPECT_FALSE(lista.SetString("CARACTER", "R ").ok());
    ASSERT_OK(office.Close());
  }
  // Declarant 1 of family 1 kept its own data.
  EXPECT_EQ(Bytes("LISTA17.DBF").substr(FieldAt("LISTA17.DBF", 2, "CARACTER"), 2), "  ");

  const std::string found = Joined(Check());
  EXPECT_NE(found.find("LISTA17.NDX"), std::string::npos) << found;
  EXPECT_NE(found.find("reindex"), std::string::npos) << found;
  std::vector<std::string> done, problems;
  ASSERT_OK(ReindexDirectory(&env_, kDir, &done, &problems));
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  EXPECT_TRUE(Check().empty()) << Joined(Check());
}

// A field of LISTA17 that is not the declared one (renamed, retyped, moved)
// would be read as blank or as another field: the table is refused, by the
// program and by check, naming table and field.
TEST_F(DamagedOfficeTest, TableOfAnotherStructureIsRefused) {
  // The descriptor of a field in the header.
  auto descriptor = [](char* header, const char* field) {
    return header + 32 * *Lista17Layout().Position(field);
  };
  struct Case {
    const char* name;
    const char* field;  // the first field that differs
    std::function<void(char* header)> change;
  };
  const Case cases[] = {
      {"renamed", "COMUNIDAD",
       [&](char* h) { std::memcpy(descriptor(h, "COMUNIDAD"), "COMU\0\0\0\0\0\0\0", 11); }},
      {"in-use marker renamed", "CARACTER",
       [&](char* h) { std::memcpy(descriptor(h, "CARACTER"), "CARACTEX\0\0\0", 11); }},
      {"retyped", "DECLACLA", [&](char* h) { descriptor(h, "DECLACLA")[11] = 'N'; }},
      {"two of one width swapped", "ELEDECLAR",
       [&](char* h) {
         char a[11];
         std::memcpy(a, descriptor(h, "ELEDECLAR"), 11);
         std::memcpy(descriptor(h, "ELEDECLAR"), descriptor(h, "REGIMMAT"), 11);
         std::memcpy(descriptor(h, "REGIMMAT"), a, 11);
       }},
  };
  MakeOffice(1);
  const std::string good = Bytes("LISTA17.DBF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string& b = Bytes("LISTA17.DBF");
    b = good;
    const int pos = *Lista17Layout().Position(c.field);
    c.change(b.data());
    Office office;
    Status s = office.Open(&env_, kDir);
    ASSERT_TRUE(s.IsBadStructure()) << s.ToString();
    EXPECT_NE(s.Texto().find("LISTA17.DBF"), std::string::npos) << s.Texto();
    EXPECT_FALSE(office.IsOpen());
    const std::string found = Joined(Check());
    EXPECT_NE(found.find("LISTA17.DBF: Estructura de tabla no esperada"), std::string::npos)
        << found;
    EXPECT_NE(found.find("posición " + std::to_string(pos)), std::string::npos) << found;
    EXPECT_EQ(found.find("reindex"), std::string::npos) << found;
  }
  Bytes("LISTA17.DBF") = good;
  Office office;
  EXPECT_OK(office.Open(&env_, kDir));
}

// An office index is rebuilt from the key the program knows, not from the
// damaged one stored in it, by the start-up and by reindex; a missing one is
// reported by check and created by reindex.
TEST_F(DamagedOfficeTest, OfficeIndexesAreRebuiltFromTheirKnownKeys) {
  MakeOffice(2);
  auto damage_key = [&] {
    std::string& b = Bytes("RENTEXTO.NDX");
    const size_t at = b.find("CLAVE");
    ASSERT_NE(at, std::string::npos);
    b[at + 4] = 'F';
  };
  damage_key();
  {
    Office office;
    ASSERT_OK(office.Open(&env_, kDir));
    EXPECT_EQ(office.TEXTO().GetIndex(1)->Expr().text(), "CLAVE");
  }
  damage_key();
  ASSERT_OK(env_.DeleteFile(kDir + "/LISTA17.NDX"));
  const std::string found = Joined(Check());
  EXPECT_NE(found.find("RENTEXTO.NDX"), std::string::npos) << found;
  EXPECT_NE(found.find("LISTA17.NDX: falta (libratex-tool reindex lo repara)"), std::string::npos)
      << found;
  std::vector<std::string> done, problems;
  ASSERT_OK(ReindexDirectory(&env_, kDir, &done, &problems));
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  const std::string did = Joined(done);
  EXPECT_NE(did.find("RENTEXTO.NDX: reconstruido (CLAVE)"), std::string::npos) << did;
  EXPECT_NE(did.find("LISTA17.NDX: creado"), std::string::npos) << did;
  EXPECT_TRUE(Check().empty()) << Joined(Check());
}

// Each damage check must find, with the remedy it names; those whose remedy
// is reindex are gone after it, the others are still reported.
TEST_F(DamagedOfficeTest, CheckFindsWhatReadersTripOverWithTheRemedy) {
  struct Case {
    const char* name;
    std::function<void(OfficeFiles&)> damage;
    const char* reported;  // part of the problem line
    bool reindex_repairs;
  };
  // 50 families: 100 entries of 12 bytes need a branch page over three
  // leaves of 42.
  auto root = [](OfficeFiles& t) -> size_t {
    return 512 * static_cast<size_t>(Get32(t.Bytes("LISTA17.NDX"), 0));
  };
  const Case cases[] = {
      {"branch key above its subtree",
       [&](OfficeFiles& t) { std::memcpy(&t.Bytes("LISTA17.NDX")[root(t) + 4 + 8], "~~~~", 4); },
       "clave de rama mayor que las claves que siguen", true},
      {"record number in a branch entry",
       [&](OfficeFiles& t) { Put32(t.Bytes("LISTA17.NDX"), root(t) + 4 + 4, 7); },
       "entrada de rama con número de registro 7", true},
      {"keys per page", [](OfficeFiles& t) { t.Bytes("LISTA17.NDX")[14] = 40; },
       "claves por página 40", true},
      {"page count one too high",
       [](OfficeFiles& t) {
         std::string& b = t.Bytes("LISTA17.NDX");
         Put32(b, 4, Get32(b, 4) + 1);
       },
       "páginas y el fichero tiene", true},
      {"deletion flag",
       [](OfficeFiles& t) { t.Bytes("LISTA17.DBF")[t.FieldAt("LISTA17.DBF", 3, nullptr)] = 'X'; },
       "registro 3: marca de borrado \"X\"", true},
      {"bytes after the last record of RENTABLA",
       [](OfficeFiles& t) { t.Bytes("RENTABLA.DBF") += "garbage"; },
       "RENTABLA.DBF: 8 bytes tras el último registro", true},
      {"record without family",
       [](OfficeFiles& t) {
         Office office;
         ASSERT_OK(office.Open(&t.env_, kDir));
         ASSERT_OK(office.LISTA17().AppendBlank());
         ASSERT_OK(office.LISTA17().Flush());
         ASSERT_OK(office.Close());
       },
       "registro 101: sin número de familia", true},
      {"garbage in a number",
       [](OfficeFiles& t) {
         std::memcpy(&t.Bytes("LISTA17.DBF")[t.FieldAt("LISTA17.DBF", 5, "COMUNIDAD")], "x\x1B", 2);
       },
       "registro 5 campo COMUNIDAD: número no válido \"x\\x1B\"", false},
      {"impossible date",
       [](OfficeFiles& t) {
         std::memcpy(&t.Bytes("LISTA17.DBF")[t.FieldAt("LISTA17.DBF", 6, "DECLANAC")], "20170231",
                     8);
       },
       "registro 6 campo DECLANAC: fecha no válida \"20170231\"", false},
      {"family without name",
       [](OfficeFiles& t) {
         std::memset(&t.Bytes("LISTA17.DBF")[t.FieldAt("LISTA17.DBF", 7, "DECLANOM")], ' ', 35);
       },
       "registro 7: la familia 4 no tiene nombre", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OfficeFiles t;
    t.MakeOffice(50);
    ASSERT_TRUE(t.Check().empty()) << Joined(t.Check());
    c.damage(t);
    const std::string found = Joined(t.Check());
    const size_t at = found.find(c.reported);
    ASSERT_NE(at, std::string::npos) << found;
    const std::string line = found.substr(at, found.find('\n', at) - at);
    EXPECT_EQ(line.find("reindex") != std::string::npos, c.reindex_repairs) << line;
    std::vector<std::string> done, problems;
    ASSERT_OK(ReindexDirectory(&t.env_, kDir, &done, &problems));
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    const std::string after = Joined(t.Check());
    EXPECT_EQ(after.empty(), c.reindex_repairs) << after;
  }
}

TEST_F(DamagedOfficeTest, DumpShowsControlBytesEscaped) {
  MakeOffice(1);
  std::memcpy(&Bytes("LISTA17.DBF")[FieldAt("LISTA17.DBF", 1, "DECLANOM")], "A\x1B[2J\x07Z", 7);
  std::string csv;
  ASSERT_OK(DumpCsv(&env_, kDir + "/LISTA17.DBF", &csv));
  EXPECT_NE(csv.find("A\\x1B[2J\\x07Z"), std::string::npos);
  for (char c : csv) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

}  // namespace
}  // namespace libratex::store
