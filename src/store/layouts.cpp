/*
 * Builds the column and index descriptions of the four permanent tables and caches each one in a
 * function-local static on first use. Small helpers make text, numeric, date and amount columns.
 * Each builder appends columns in record order, so a column's index in `fields` plus one is its
 * dBASE field number. `Position` and `RecordLength` read that vector, and `PermanentLayouts` hands
 * out pointers to the cached layouts.
 */
#include "store/layouts.h"

#include <string>

namespace libratex::store {
namespace {

// These helpers fill a LayoutField in member order: name, type, length, decimals. Text and date
// columns always get zero decimals.
LayoutField C(std::string name, int length) { return {std::move(name), 'C', length, 0}; }
LayoutField N(std::string name, int length, int decimals = 0) {
  return {std::move(name), 'N', length, decimals};
}
// A date column is always 8 bytes, the dBASE date width.
LayoutField D(std::string name) { return {std::move(name), 'D', 8, 0}; }
// Amounts: signed, two decimals, room for 99,999,999,999.99.
LayoutField Amount(std::string name) { return N(std::move(name), 15, 2); }

// Complementary data of one person (sex, birth date, an untouched column,
// change of address, four reserved one-character columns), eight columns.
void AddPersonBlock(std::vector<LayoutField>& f, const std::string& p, const std::string& nac) {
  f.push_back(C(p + "SEX", 1));
  // The birth-date name comes from the caller rather than from `p`, and it is always the second of
  // the eight columns. Every caller passes the prefix plus "NAC", for example "DECLANAC".
  f.push_back(D(nac));
  f.push_back(C(p + "AUX", 1));
  f.push_back(C(p + "CAM", 1));
  f.push_back(C(p + "PRIM", 1));
  f.push_back(C(p + "RECT", 1));
  f.push_back(C(p + "CERT", 1));
  f.push_back(C(p + "BORR", 1));
}

TableLayout BuildLista17() {
  TableLayout t;
  t.name = "LISTA17";
  // `f` aliases `t.fields`, so each push below extends the returned layout and the push order is
  // the column numbering. The blocks end at columns 32, 80, 108, 124, 184, 200, 240, 248 and 256.
  // With the four spares the table has 260 columns, above kLista17MinimumFields.
  auto& f = t.fields;
  // 1-32: identity, status and address of the record's first person.
  f = {N("RENTANUM", 3),  N("DECLANUM", 1), C("CARACTER", 2), C("ELEDECLAR", 1), C("PATIMPRES", 2),
       C("RENIMPRES", 2), C("DELEG", 20),   C("ADMIN", 20),   C("CODIGADM", 5),  N("COMUNIDAD", 2),
       N("DIAS", 3),      D("PERIODO"),     C("REGIMMAT", 1), C("CODIGVIA", 5),  C("NOMBRVIA", 30),
       C("NUMERVIA", 7),  C("ESCALVIA", 2), C("PISOVIA", 2),  C("PUERTVIA", 2),  C("TELEFONO", 10),
       C("CODIGPOS", 5),  C("MUNIC", 18),   C("PROVI", 18),   C("DECLACLA", 1),  C("DECLADNI", 10),
       C("DECLANOM", 35), N("DECLAPAI", 3), N("DECLAANO", 4), C("DECLADIS", 1),  C("DECLACEU", 1),
       C("DECLAEXT", 1),  C("DECLAASI", 1)};
  // 33-80: children, eight columns each.
  for (int n = 1; n <= 6; ++n) {
    // Child n's block starts at column 33 + 8(n-1). Child 6 therefore covers columns 73 to 80.
    const std::string p = "HIJO" + std::to_string(n);
    f.push_back(C(p + "CLA", 1));
    f.push_back(C(p + "DNI", 10));
    f.push_back(C(p + "NOM", 35));
    f.push_back(C(p + "PAR", 5));
    f.push_back(C(p + "FAM", 1));
    f.push_back(C(p + "DIS", 1));
    f.push_back(C(p + "CON", 1));
    f.push_back(C(p + "CEU", 1));
  }
  // 81-108: other relatives, seven columns each.
  for (int n = 1; n <= 4; ++n) {
    // Relative n's block starts at column 81 + 7(n-1). OTRO4 starts at 102, so OTRO4RED lands on
    // 108.
    const std::string p = "OTRO" + std::to_string(n);
    f.push_back(C(p + "DNI", 10));
    f.push_back(C(p + "NOM", 35));
    f.push_back(C(p + "PAR", 5));
    f.push_back(C(p + "FAM", 1));
    f.push_back(C(p + "DIS", 1));
    f.push_back(C(p + "CON", 1));
    f.push_back(N(p + "RED", 1));
  }
  // 109-124: complementary data of the first and second person.
  AddPersonBlock(f, "DECLA", "DECLANAC");
  AddPersonBlock(f, "CONYU", "CONYUNAC");
  // 125-184: children, the eight columns plus adoption and death dates.
  for (int n = 1; n <= 6; ++n) {
    // Child n's ten columns start at column 125 + 10(n-1). HIJO1NAC is 126, HIJO1ADO is 133 and
    // HIJO6FAL is 175 + 9 = 184.
    const std::string p = "HIJO" + std::to_string(n);
    AddPersonBlock(f, p, p + "NAC");
    f.push_back(D(p + "ADO"));
    f.push_back(D(p + "FAL"));
  }
  // 185-200: other relatives' dates and one reserved column.
  for (int n = 1; n <= 4; ++n) {
    // Relative n's four dates and flag start at column 185 + 4(n-1), ending with OTRO4NIVE at 200.
    const std::string p = "OTRO" + std::to_string(n);
    f.push_back(D(p + "NAC"));
    f.push_back(D(p + "ADO"));
    f.push_back(D(p + "FAL"));
    f.push_back(C(p + "NIVE", 1));
  }
  // 201-240: the spouse's identity, representative, custody and the first
  // results.
  const std::vector<LayoutField> named = {
      C("CONYUCLA", 1),   C("CONYUDNI", 10),   C("CONYUNOM", 35),  N("CONYUANO", 4),
      C("CONYUDIS", 1),   C("CONYUCEU", 1),    C("REPRESDNI", 10), C("REPRESNOM", 35),
      C("CUSTODNIF", 10), C("CUSTODNOM", 35),  C("TIPDECLAR", 1),  C("SUSPENDE", 1),
      C("FRACCIONAR", 1), C("OBLDEC", 1),      C("PATOBLIG", 1),   C("REVISADO", 1),
      Amount("CUOTA"),    Amount("BASEREN"),   Amount("BASEGEN"),  Amount("GANAGEN"),
      Amount("REDULIM"),  Amount("REDULIQ"),   Amount("GANAESP"),  Amount("BASEESP"),
      Amount("ANUHIJOS"), Amount("RETENCION"), Amount("PENSIEXE"), N("TIPOMED", 9, 4),
      Amount("CUOTAREN"), Amount("CUOTAEFE"),  Amount("CUOTALIQ"), Amount("CUOTAEXT"),
      Amount("BASEEXT"),  Amount("BASEPAT"),   Amount("BASENO"),   Amount("BASECEU"),
      Amount("CUOTAPAT"), N("NUMERICO", 10),   Amount("PATGENER"), Amount("PATDIVIR"),
  };
  // The 40 named columns follow the positional blocks, so CONYUCLA becomes column 201 and PATDIVIR
  // column 240.
  f.insert(f.end(), named.begin(), named.end());
  // 241-248: country of residence of persons 1 to 8.
  f.push_back(C("DECLAPAIC", 3));
  f.push_back(C("CONYUPAIC", 3));
  // HIJO1PAIC to HIJO6PAIC take columns 243 to 248.
  for (int n = 1; n <= 6; ++n) f.push_back(C("HIJO" + std::to_string(n) + "PAIC", 3));
  // 249-256: the remaining results.
  const std::vector<LayoutField> tail = {
      Amount("PATCUOTR"), Amount("BIENCAT"),   Amount("BIENVAL"),   Amount("IMPOPAT"),
      Amount("BIENEXTR"), Amount("BASAHORRO"), Amount("CUOAHORRO"), C("PAIS", 3),
  };
  // PATCUOTR becomes column 249 and PAIS column 256.
  f.insert(f.end(), tail.begin(), tail.end());
  // Spare columns, so that a later year can add data without an upgrade.
  for (int n = 1; n <= 4; ++n) f.push_back(C("RESERVA" + std::to_string(n), 10));
  // LISTA17 has a single index, keyed on family and declarant.
  t.indexes = {{"LISTA17.NDX", std::string(kLista17Key)}};
  return t;
}

TableLayout BuildRenta17() {
  TableLayout t;
  t.name = "RENTA17";
  t.fields = {N("RENTANUM", 3), N("DECLANUM", 1), C("APARTADO", 2), N("ELEMENTO", 3),
              C("CLAVE", 2),    C("TEXTO", 70),   Amount("VALOR"),  Amount("VALORANT"),
              C("RESERVA1", 2), C("RESERVA2", 2)};
  // The seventy value columns follow the ten fixed ones, so VALORk is field 10 + k. VALOR1 is
  // field 11 (kFirstValueField), and the table has 80 fields in all.
  for (int k = 1; k <= kElementColumns; ++k)
    t.fields.push_back(Amount("VALOR" + std::to_string(k)));
  // Opening order puts RENTA17.NDX first, which makes it the active order.
  t.indexes = {{"RENTA17.NDX", std::string(kRenta17Key)},
               {"IMPRE17.NDX", std::string(kImpre17Key)},
               {"PATRI17.NDX", std::string(kPatri17Key)}};
  return t;
}

TableLayout BuildRentexto() {
  TableLayout t;
  t.name = "RENTEXTO";
  // Record length is 1 + 2 + 78 = 81 bytes.
  t.fields = {C("CLAVE", 2), C("TEXTO", kRentextoTextWidth)};
  t.indexes = {{"RENTEXTO.NDX", std::string(kRentextoKey)}};
  return t;
}

TableLayout BuildRentabla() {
  TableLayout t;
  t.name = "RENTABLA";
  // 1 kind, 2 heading, 3 threshold, 4-10 labels, 11-17 numbers.
  t.fields = {C("CLAVE", 2), C("IAE", 6), N("EXCESO", 12, 2)};
  for (int k = 1; k <= 7; ++k) t.fields.push_back(C("TEXTO" + std::to_string(k), 20));
  for (int k = 1; k <= 7; ++k) t.fields.push_back(N("NUMERO" + std::to_string(k), 12, 2));
  return t;
}

}  // namespace

// Linear scan with an exact, case-sensitive name match. If a name repeated, the first occurrence
// would win.
std::optional<int> TableLayout::Position(std::string_view field) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == field) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

int TableLayout::RecordLength() const {
  // Starts at 1 for the deletion-flag byte. RENTEXTO gives 1 + 2 + 78 = 81.
  int n = 1;
  for (const auto& f : fields) n += f.length;
  return n;
}

const TableLayout& Lista17Layout() {
  // The static is built on the first call only; the language guarantees one initialisation even if
  // first calls race. Later calls return the same object.
  static const TableLayout t = BuildLista17();
  return t;
}
const TableLayout& Renta17Layout() {
  static const TableLayout t = BuildRenta17();
  return t;
}
const TableLayout& RentextoLayout() {
  static const TableLayout t = BuildRentexto();
  return t;
}
const TableLayout& RentablaLayout() {
  static const TableLayout t = BuildRentabla();
  return t;
}

std::vector<const TableLayout*> PermanentLayouts() {
  // The pointers refer to function-local statics, so they stay valid for the rest of the program.
  return {&RentextoLayout(), &Renta17Layout(), &RentablaLayout(), &Lista17Layout()};
}

}  // namespace libratex::store
