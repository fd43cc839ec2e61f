/*
 * Moves a family's cover data between its stored records and the `CoverData` working copy.
 * `LoadCover` reads the family record into the scalar fields and the per-person lists, cutting
 * one-character answers down to their allowed sets. `StoreFirstScreen` writes the first screen to
 * the family record (DECLANUM 0), then keeps the record of declarant 1 and of the spouse
 * (declarant 2), or deletes the spouse's. `StoreSecondScreen` writes the children and relatives,
 * then keeps a declarant record for each child marked "+" and deletes the others. Both stores lock
 * before writing, keep the first failing write, end in `Finish` on the family record and release
 * every lock through `Unlocker`; `RepairFamilyStatus` fills a family record whose three status
 * fields are all blank.
 */
#include "entry/cover_data.h"

#include <cmath>
#include <string_view>

#include "base/date.h"
#include "base/text.h"
#include "store/navigation.h"
#include "store/reservation.h"

namespace libratex::entry {
namespace {

using store::Status;
using store::Table;

// Eight blanks: the empty form of the eight-character dates that are read and written here.
constexpr std::string_view kNoDate = "        ";

// One character that must belong to `set`, blank otherwise.
std::string OneOf(const std::string& v, std::string_view set) {
  // Only the first character counts, and an empty value is treated as a blank: OneOf("3x", "
  // 1234") gives "3", while OneOf("9", " 1234") gives " ".
  const std::string c = v.empty() ? " " : v.substr(0, 1);
  return set.find(c[0]) != std::string_view::npos ? c : " ";
}

int Int(const Table& t, std::string_view field) {
  // Rounds to the nearest integer, so a stored 2.9999 reads as 3 rather than being truncated to 2.
  return static_cast<int>(std::lround(t.GetNumber(field)));
}

std::string Str(const Table& t, int pos, std::size_t width) { return Pad(t.GetString(pos), width); }

// Collects the first failure of a run of writes.
struct Writer {
  Table& t;
  Status st;
  // Once a write fails, every later write is skipped, so `st` keeps the first error and callers
  // only need to test it once before `Flush`.
  void S(int pos, std::string_view v) {
    if (st.ok()) st = t.SetString(pos, v);
  }
  void S(std::string_view name, std::string_view v) {
    if (st.ok()) st = t.SetString(name, v);
  }
  void N(std::string_view name, double v) {
    if (st.ok()) st = t.SetNumber(name, v);
  }
};

// The eight columns of a person's complementary block at `pos`, person
// index `i` (0-based) of the lists.  The third column is never touched.
void ReadPerson(const Table& t, int pos, CoverData* d, int i, int date_index) {
  d->A_SEXO[i] = Str(t, pos, 1);
  d->A_NACI[date_index] = Str(t, pos + 1, 8);
  // The change mark is kept only as blank or "+"; any other stored character reads as blank.
  d->A_CAMB[i] = OneOf(Str(t, pos + 3, 1), " +");
  d->A_PRIM[i] = Str(t, pos + 4, 1);
  d->A_RECT[i] = Str(t, pos + 5, 1);
  d->A_CERT[i] = Str(t, pos + 6, 1);
  const std::string last = Str(t, pos + 7, 1);
  // The stored mark is blank or "+", but the working copy holds "0" or "1": blank becomes "0", "+"
  // becomes "1", and any other character is kept. `WritePerson` stores the "0"/"1" form back.
  d->A_BORR[i] = last == " " ? "0" : last == "+" ? "1" : last;
}

// Mirrors `ReadPerson` column for column, and also skips offset 2.
void WritePerson(Writer& w, int pos, const CoverData& d, int i, int date_index) {
  w.S(pos, d.A_SEXO[i]);
  w.S(pos + 1, d.A_NACI[date_index]);
  w.S(pos + 3, d.A_CAMB[i]);
  w.S(pos + 4, d.A_PRIM[i]);
  w.S(pos + 5, d.A_RECT[i]);
  w.S(pos + 6, d.A_CERT[i]);
  w.S(pos + 7, d.A_BORR[i]);
}

// Child blocks are eight columns wide (one per entry of `kChildColumns`), so child 3 starts at
// kChildrenPos + 16; a relative's block has seven, its six listed columns plus the numeric one.
int ChildPos(int n) { return kChildrenPos + (n - 1) * 8; }
int RelativePos(int n) { return kRelativesPos + (n - 1) * 7; }
// Extra blocks hold the eight complementary columns plus the adoption and death dates for a child,
// and the birth, adoption and death dates plus A_NIVE for a relative.
int ChildExtraPos(int n) { return kChildExtraPos + (n - 1) * 10; }
int RelativeExtraPos(int n) { return kRelativeExtraPos + (n - 1) * 4; }

// One column of the children's or the relatives' blocks: its offset in the
// block, its width, the list it is kept in, and the set its value must
// belong to when read (empty: any).
struct Column {
  int offset;
  std::size_t width;
  // Pointer to the `CoverData` list that holds this column; it is indexed by the child or
  // relative.
  std::vector<std::string> CoverData::*list;
  std::string_view set;
};

constexpr Column kChildColumns[] = {
    {0, 1, &CoverData::A_HIJOCLA, ""},  {1, 10, &CoverData::A_HIJODNI, ""},
    {2, 35, &CoverData::A_HIJONOM, ""}, {3, 5, &CoverData::A_HIJOPAR, ""},
    {4, 1, &CoverData::A_HIJOFAM, ""},  {5, 1, &CoverData::A_HIJODIS, " 1234"},
    {6, 1, &CoverData::A_HIJOCON, ""},  {7, 1, &CoverData::A_HIJOCEU, " 12"},
};
// The seventh column of a relative, the number of other taxpayers lived
// with, is numeric and handled apart.
constexpr Column kRelativeColumns[] = {
    {0, 10, &CoverData::A_OTRODNI, ""},     {1, 35, &CoverData::A_OTRONOM, ""},
    {2, 5, &CoverData::A_OTROPAR, ""},      {3, 1, &CoverData::A_OTROFAM, ""},
    {4, 1, &CoverData::A_OTRODIS, " 1234"}, {5, 1, &CoverData::A_OTROCON, ""},
};

template <std::size_t N>
void ReadColumns(const Table& t, int pos, const Column (&columns)[N], CoverData* d, int i) {
  // Each column is read at pos + offset and padded to its width. It passes through `OneOf` only
  // when a set is given, so a disability digit of 7 reads as blank.
  for (const Column& c : columns) {
    const std::string v = Str(t, pos + c.offset, c.width);
    (d->*c.list)[i] = c.set.empty() ? v : OneOf(v, c.set);
  }
}

template <std::size_t N>
void WriteColumns(Writer& w, int pos, const Column (&columns)[N], const CoverData& d, int i) {
  // Writes the lists as they stand, with no filtering against the sets.
  for (const Column& c : columns) w.S(pos + c.offset, (d.*c.list)[i]);
}

// Positions `lista` on declarant `declarant` of the family, looking at the
// deleted records too, so that a declarant removed earlier is brought back
// with its data rather than added again.  A live record wins over a deleted
// one.
Status FindDeclarant(Table& lista, int family, int declarant, bool include_deleted, bool* found) {
  *found = false;
  // The caller's setting for deleted records is saved here and restored at the end whatever the
  // passes found.
  const bool hidden = lista.DeletedHidden();
  Status st;
  // The first pass hides deleted records, so a live record is found there and wins. The second
  // pass only runs when deleted records are wanted.
  for (bool pass_deleted : {false, true}) {
    if (pass_deleted && !include_deleted) break;
    lista.SetDeletedHidden(!pass_deleted);
    std::string key = std::to_string(family);
    // Key: the family number right-aligned in three characters, then the declarant digit. Family
    // 42, declarant 3 gives " 423".
    key = std::string(3 - key.size(), ' ') + key + static_cast<char>('0' + declarant);
    st = lista.Seek(key);
    if (st.ok() && lista.Found()) {
      *found = true;
      break;
    }
  }
  lista.SetDeletedHidden(hidden);
  // Returns the last Seek's status; a record that is not there gives OK with `*found` false.
  return st;
}

Status Lock(Table& t) {
  // A failed lock becomes a Locked status that carries the record number.
  if (!store::RECLOCK(t, 0)) return Status::Locked("registro bloqueado").WithRecord(t.RecNo());
  return Status::OK();
}

// Makes declarant `declarant` of the family current and locked: the live
// record, the deleted one brought back, or a new record whose returns count
// as activated but unfinished.
Status UpsertDeclarant(Table& lista, int family, int declarant) {
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(FindDeclarant(lista, family, declarant, true, &found));
  if (found) {
    LIBRATEX_RETURN_IF_ERROR(Lock(lista));
    // A deleted record is locked first and then recalled, so the data it already held comes back
    // with it.
    if (lista.Deleted()) LIBRATEX_RETURN_IF_ERROR(lista.Recall());
    return Status::OK();
  }
  // The family number is checked only when a record has to be appended.
  if (!store::ValidFamilyNumber(family))
    return Status::InvalidArgument("número de familia imposible: " + std::to_string(family));
  if (!store::ADDREC(lista, 0)) return Status::Locked("alta en LISTA17");
  // The in-use mark lives on the family record only: a new declarant's
  // CARACTER stays blank, as appended.
  Writer w{lista, {}};
  w.N("RENTANUM", family);
  w.N("DECLANUM", declarant);
  w.S("ELEDECLAR", " ");
  w.S("PATIMPRES", "  ");
  w.S("RENIMPRES", "- ");
  w.S("DECLACLA", "+");
  // On success the new record is left current and locked; the caller's writes go into it.
  return w.st;
}

Status DeleteDeclarant(Table& lista, int family, int declarant) {
  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(FindDeclarant(lista, family, declarant, false, &found));
  // Only live records are searched, so an absent or already deleted declarant is not an error.
  if (!found) return Status::OK();
  LIBRATEX_RETURN_IF_ERROR(Lock(lista));
  return lista.Delete();
}

// Puts a declarant's finished but unprinted returns back to unfinished, so
// that they are finished again with the new cover data.
void Reopen(Writer& w, const Table& t) {
  const std::string ele = t.GetString("ELEDECLAR");
  // rfind('-', 0) == 0 tests whether RENIMPRES starts with '-'. Only the states I, S and C are
  // cleared, and only while unprinted.
  if ((ele == "I" || ele == "S" || ele == "C") && t.GetString("RENIMPRES").rfind('-', 0) == 0)
    w.S("ELEDECLAR", " ");
  if (t.GetString("PATIMPRES").rfind('-', 0) == 0) w.S("PATIMPRES", "  ");
}

// The write error wins over the unlock error, but the unlock is attempted in both cases.
Status Finish(Table& lista, uint32_t family_recno, bool sync) {
  LIBRATEX_RETURN_IF_ERROR(lista.GoTo(family_recno));
  LIBRATEX_RETURN_IF_ERROR(Lock(lista));
  Writer w{lista, {}};
  Reopen(w, lista);
  if (w.st.ok()) w.st = lista.Flush();
  if (w.st.ok() && sync) w.st = lista.Sync();
  Status un = lista.UnlockAll();
  return w.st.ok() ? un : w.st;
}

// Declarant 1 or the spouse as their own records and the family record's
// first screen name them.
struct Spouse {
  int region;
  // The members refer into the `CoverData` the struct is built from, so a Spouse must not outlive
  // it.
  const std::string& cla;
  const std::string& dni;
  const std::string& nom;
  double ano;
  const std::string& dis;
  const std::string& ceu;
  int person;  // index in the complementary lists
};

// The record of declarant `declarant` (1 or 2) of the family: `self` as the
// declarant and first person, `other` as the spouse and second person.
Status StoreSpouseRecord(Table& lista, int family, int declarant, const CoverData& d,
                         const Spouse& self, const Spouse& other) {
  // Leaves the declarant record current and locked. Its region is taken from `self`.
  LIBRATEX_RETURN_IF_ERROR(UpsertDeclarant(lista, family, declarant));
  Writer w{lista, {}};
  w.N("COMUNIDAD", self.region);
  // The record's own declarant is always marked "+"; `self.cla` is not stored.
  w.S("DECLACLA", "+");
  w.S("DECLADNI", self.dni);
  w.S("DECLANOM", self.nom);
  w.N("DECLAANO", self.ano);
  w.S("DECLADIS", self.dis);
  w.S("DECLACEU", self.ceu);
  w.S("CONYUCLA", other.cla);
  w.S("CONYUDNI", other.dni);
  w.S("CONYUNOM", other.nom);
  w.N("CONYUANO", other.ano);
  w.S("CONYUDIS", other.dis);
  w.S("CONYUCEU", other.ceu);
  // `self`'s complementary block goes in the first-person slot and `other`'s in the second, so the
  // spouse's record holds the two persons the other way round from the family record.
  WritePerson(w, kFirstPersonPos, d, self.person, self.person);
  WritePerson(w, kSecondPersonPos, d, other.person, other.person);
  w.S(kCountryPos, d.A_PAIS[self.person]);
  w.S(kCountryPos + 1, d.A_PAIS[other.person]);
  Reopen(w, lista);
  if (w.st.ok()) w.st = lista.Flush();
  return w.st;
}

// Guards every path out of a store: whatever failed, no lock stays held.
struct Unlocker {
  Table& t;
  // The unlock result is dropped, because a destructor cannot report it.
  ~Unlocker() { t.UnlockAll(); }
};

}  // namespace

// Persons run 1 (declarant) and 2 (spouse), 3-8 (children), 9-12 (relatives). Only 1-8 have the
// complementary columns, and from 3 on the adoption and death dates sit at person - 3; person 9
// uses A_NACI[8], A_ADOP[6] and A_FALL[6].
void CoverData::ClearPerson(int person) {
  const int i = person - 1;
  if (person <= 8) {
    A_SEXO[i] = " ";
    A_PAIS[i] = "   ";
    A_CAMB[i] = " ";
    A_PRIM[i] = " ";
    A_RECT[i] = " ";
    A_CERT[i] = " ";
    A_BORR[i] = "0";
  }
  A_NACI[i] = std::string(kNoDate);
  if (person >= 3) {
    A_ADOP[person - 3] = std::string(kNoDate);
    A_FALL[person - 3] = std::string(kNoDate);
  }
}

void CoverData::ClearChild(int n) {
  const int i = n - 1;
  A_HIJOCLA[i] = " ";
  A_HIJODNI[i] = std::string(10, ' ');
  A_HIJONOM[i] = std::string(35, ' ');
  A_HIJOPAR[i] = std::string(5, ' ');
  A_HIJOFAM[i] = A_HIJODIS[i] = A_HIJOCON[i] = A_HIJOCEU[i] = " ";
  // Child n is person n + 2.
  ClearPerson(n + 2);
}

void CoverData::ClearRelative(int n) {
  const int i = n - 1;
  A_OTRODNI[i] = std::string(10, ' ');
  A_OTRONOM[i] = std::string(35, ' ');
  A_OTROPAR[i] = std::string(5, ' ');
  A_OTROFAM[i] = A_OTRODIS[i] = A_OTROCON[i] = " ";
  A_OTRORED[i] = 0;
  // Relative n is person n + 8.
  ClearPerson(n + 8);
}

void CoverData::ClearSpouse() {
  MCONYUCLA = " ";
  MCONYUDNI = std::string(10, ' ');
  MCONYUNOM = std::string(35, ' ');
  MCONYUDIS = MCONYUCEU = " ";
  MCONYUANO = 0;
  MCOMUNCON = 0;
  ClearPerson(2);
}

void LoadCover(const Table& t, CoverData* d) {
  d->MPERIODO = Pad(t.GetString("PERIODO"), 8);
  d->MDECLACLA = Pad(t.GetString("DECLACLA"), 1);
  d->MDECLADNI = Pad(t.GetString("DECLADNI"), 10);
  d->MDECLANOM = Pad(t.GetString("DECLANOM"), 35);
  d->MDECLADIS = OneOf(t.GetString("DECLADIS"), " 1234");
  d->MDECLACEU = Pad(t.GetString("DECLACEU"), 1);
  d->MCOMUNFAM = Int(t, "COMUNIDAD");
  d->MREGIMMAT = OneOf(t.GetString("REGIMMAT"), " GS34");
  d->MCODIGVIA = Pad(t.GetString("CODIGVIA"), 5);
  // NOMBRVIA holds 30 characters: the street name in the first 29 and the change mark in the 30th.
  // `StoreFirstScreen` joins them back together.
  const std::string via = Pad(t.GetString("NOMBRVIA"), 30);
  d->MNOMBRVIA = via.substr(0, 29);
  d->MCAMBIVIA = OneOf(via.substr(29, 1), " +");
  d->MNUMERVIA = Pad(t.GetString("NUMERVIA"), 7);
  d->MESCALVIA = Pad(t.GetString("ESCALVIA"), 2);
  d->MPISOVIA = Pad(t.GetString("PISOVIA"), 2);
  d->MPUERTVIA = Pad(t.GetString("PUERTVIA"), 2);
  d->MTELEFONO = Pad(t.GetString("TELEFONO"), 10);
  d->MCODIGPOS = Pad(t.GetString("CODIGPOS"), 5);
  d->MMUNIC = Pad(t.GetString("MUNIC"), 18);
  d->MPROVI = Pad(t.GetString("PROVI"), 18);
  d->MDECLAEXT = OneOf(t.GetString("DECLAEXT"), "+1-23");
  d->MDECLAASI = Pad(t.GetString("DECLAASI"), 1);
  // A stored "+" is read as "1".
  if (d->MDECLAASI == "+") d->MDECLAASI = "1";
  d->MCONYUCLA = Pad(t.GetString("CONYUCLA"), 1);
  d->MCONYUDNI = Pad(t.GetString("CONYUDNI"), 10);
  d->MCONYUNOM = Pad(t.GetString("CONYUNOM"), 35);
  d->MCONYUDIS = OneOf(t.GetString("CONYUDIS"), " 1234");
  d->MCONYUCEU = Pad(t.GetString("CONYUCEU"), 1);
  d->MDELEG = Pad(t.GetString("DELEG"), 20);
  d->MADMIN = Pad(t.GetString("ADMIN"), 20);
  d->MCODIGADM = Pad(t.GetString("CODIGADM"), 5);
  d->MDECLAANO = t.GetNumber("DECLAANO");
  d->MCONYUANO = t.GetNumber("CONYUANO");

  ReadPerson(t, kFirstPersonPos, d, 0, 0);
  ReadPerson(t, kSecondPersonPos, d, 1, 1);
  // One country per person 1-8, at consecutive columns from kCountryPos.
  for (int k = 0; k < 8; ++k) d->A_PAIS[k] = Str(t, kCountryPos + k, 3);
  for (int n = 1; n <= 6; ++n) {
    const int i = n - 1, c = ChildPos(n), x = ChildExtraPos(n);
    ReadColumns(t, c, kChildColumns, d, i);
    // Child n is person n + 2, so its list index is n + 1.
    ReadPerson(t, x, d, n + 1, n + 1);
    d->A_ADOP[i] = Str(t, x + 8, 8);
    d->A_FALL[i] = Str(t, x + 9, 8);
  }
  for (int n = 1; n <= 4; ++n) {
    const int i = n - 1, r = RelativePos(n), x = RelativeExtraPos(n);
    ReadColumns(t, r, kRelativeColumns, d, i);
    const int red = static_cast<int>(std::lround(t.GetNumber(r + 6)));
    // A count outside 0-9 reads as 0.
    d->A_OTRORED[i] = red >= 0 && red <= 9 ? red : 0;
    d->A_NACI[n + 7] = Str(t, x, 8);
    d->A_ADOP[n + 5] = Str(t, x + 1, 8);
    d->A_FALL[n + 5] = Str(t, x + 2, 8);
    d->A_NIVE[i] = Str(t, x + 3, 1);
  }
  d->MREPRESDNI = Pad(t.GetString("REPRESDNI"), 10);
  d->MREPRESNOM = Pad(t.GetString("REPRESNOM"), 35);
  d->MCUSTODNIF = Pad(t.GetString("CUSTODNIF"), 10);
  d->MCUSTODNOM = Pad(t.GetString("CUSTODNOM"), 35);
}

Status StoreFirstScreen(Table& lista, int family, uint32_t family_recno, CoverData& d, bool sync) {
  Unlocker unlock{lista};
  // Days of the period: from 1 January of its year to the accrual date,
  // both counted.
  const Date end = ParseDbfDate(d.MPERIODO);
  // Both ends are counted: an accrual date 89 days after 1 January gives 90 days. An empty period
  // gives 0.
  const long days = end.empty() ? 0 : DayNumber(end) - DayNumber(Date{end.year, 1, 1}) + 1;
  // With no spouse declared, the spouse fields and person 2 are blanked first, so stale spouse
  // data is never stored.
  if (d.MCONYUCLA == " ") d.ClearSpouse();

  LIBRATEX_RETURN_IF_ERROR(lista.GoTo(family_recno));
  // Guards against `family_recno` pointing at a record other than this family's family record
  // (declarant 0).
  if (Int(lista, "RENTANUM") != family || Int(lista, "DECLANUM") != 0)
    return Status::InvalidArgument("el registro no es el de la familia").WithRecord(family_recno);
  LIBRATEX_RETURN_IF_ERROR(Lock(lista));
  {
    Writer w{lista, {}};
    w.S("DELEG", d.MDELEG);
    w.S("ADMIN", d.MADMIN);
    w.S("CODIGADM", d.MCODIGADM);
    w.N("COMUNIDAD", d.MCOMUNFAM);
    w.N("DIAS", static_cast<double>(days));
    w.S("PERIODO", d.MPERIODO);
    w.S("REGIMMAT", d.MREGIMMAT);
    w.S("CODIGVIA", d.MCODIGVIA);
    w.S("NOMBRVIA", Pad(d.MNOMBRVIA, 29) + d.MCAMBIVIA);
    w.S("NUMERVIA", d.MNUMERVIA);
    w.S("ESCALVIA", d.MESCALVIA);
    w.S("PISOVIA", d.MPISOVIA);
    w.S("PUERTVIA", d.MPUERTVIA);
    w.S("TELEFONO", d.MTELEFONO);
    w.S("CODIGPOS", d.MCODIGPOS);
    w.S("MUNIC", d.MMUNIC);
    w.S("PROVI", d.MPROVI);
    w.S("DECLACLA", d.MDECLACLA);
    w.S("DECLADNI", d.MDECLADNI);
    w.S("DECLANOM", d.MDECLANOM);
    w.N("DECLAANO", d.MDECLAANO);
    w.S("DECLADIS", d.MDECLADIS);
    w.S("DECLAEXT", d.MDECLAEXT);
    w.S("DECLAASI", d.MDECLAASI);
    w.S("DECLACEU", d.MDECLACEU);
    WritePerson(w, kFirstPersonPos, d, 0, 0);
    WritePerson(w, kSecondPersonPos, d, 1, 1);
    w.S(kCountryPos, d.A_PAIS[0]);
    w.S(kCountryPos + 1, d.A_PAIS[1]);
    w.S("CONYUCLA", d.MCONYUCLA);
    w.S("CONYUDNI", d.MCONYUDNI);
    w.S("CONYUNOM", d.MCONYUNOM);
    w.N("CONYUANO", d.MCONYUANO);
    w.S("CONYUDIS", d.MCONYUDIS);
    w.S("CONYUCEU", d.MCONYUCEU);
    // Flushed before the declarant records are visited, because moving to them changes the current
    // record.
    if (w.st.ok()) w.st = lista.Flush();
    LIBRATEX_RETURN_IF_ERROR(w.st);
  }

  // Declarant 1, then the spouse: the same record with the two persons
  // swapped.
  const Spouse first{d.MCOMUNFAM, d.MDECLACLA, d.MDECLADNI, d.MDECLANOM,
                     d.MDECLAANO, d.MDECLADIS, d.MDECLACEU, 0};
  const Spouse second{d.MCOMUNCON, d.MCONYUCLA, d.MCONYUDNI, d.MCONYUNOM,
                      d.MCONYUANO, d.MCONYUDIS, d.MCONYUCEU, 1};
  LIBRATEX_RETURN_IF_ERROR(StoreSpouseRecord(lista, family, 1, d, first, second));
  // The spouse keeps a record only when marked "+"; otherwise a live declarant 2 is deleted.
  if (d.MCONYUCLA == "+") {
    LIBRATEX_RETURN_IF_ERROR(StoreSpouseRecord(lista, family, 2, d, second, first));
  } else {
    LIBRATEX_RETURN_IF_ERROR(DeleteDeclarant(lista, family, 2));
  }
  // Back on the family record to reopen its unprinted returns, flush, optionally sync and unlock.
  return Finish(lista, family_recno, sync);
}

Status RepairFamilyStatus(Table& lista, Table& renta, int family, uint32_t family_recno,
                          bool* repaired) {
  *repaired = false;
  LIBRATEX_RETURN_IF_ERROR(lista.GoTo(family_recno));
  auto blank = [&lista](std::string_view field) {
    return lista.GetString(field).find_first_not_of(' ') == std::string::npos;
  };
  auto unwritten = [&] { return blank("ELEDECLAR") && blank("RENIMPRES") && blank("PATIMPRES"); };
  // Any status field already written means there is nothing to repair and nothing to lock.
  if (!unwritten()) return Status::OK();
  LIBRATEX_RETURN_IF_ERROR(renta.Seek(store::FamilyKey(family)));
  const bool has_data = renta.Found();
  Unlocker unlock{lista};
  // Tested again after the lock, because the record may have been filled between the first look
  // and the lock.
  LIBRATEX_RETURN_IF_ERROR(Lock(lista));  // reads the record again
  if (!unwritten()) return Status::OK();
  Writer w{lista, {}};
  w.S("RENIMPRES", "- ");
  // RENIMPRES is always set. Without data for the family in `renta`, ELEDECLAR and PATIMPRES are
  // set as well; with data they stay blank.
  if (!has_data) {
    w.S("ELEDECLAR", "0");
    w.S("PATIMPRES", "0 ");
  }
  if (w.st.ok()) w.st = lista.Flush();
  *repaired = w.st.ok();
  return w.st;
}

Status StoreSecondScreen(Table& lista, int family, uint32_t family_recno, const CoverData& d,
                         bool sync) {
  Unlocker unlock{lista};
  LIBRATEX_RETURN_IF_ERROR(lista.GoTo(family_recno));
  if (Int(lista, "RENTANUM") != family || Int(lista, "DECLANUM") != 0)
    return Status::InvalidArgument("el registro no es el de la familia").WithRecord(family_recno);
  LIBRATEX_RETURN_IF_ERROR(Lock(lista));
  // The family's region, read before writing, fills in children's records that have none.
  const int region = Int(lista, "COMUNIDAD");
  {
    Writer w{lista, {}};
    for (int n = 1; n <= 6; ++n) {
      const int i = n - 1, c = ChildPos(n), x = ChildExtraPos(n);
      WriteColumns(w, c, kChildColumns, d, i);
      WritePerson(w, x, d, n + 1, n + 1);
      w.S(x + 8, d.A_ADOP[i]);
      w.S(x + 9, d.A_FALL[i]);
      // Child n's country sits at kCountryPos + n + 1, the slot of person n + 2.
      w.S(kCountryPos + 1 + n, d.A_PAIS[n + 1]);
    }
    for (int n = 1; n <= 4; ++n) {
      const int i = n - 1, r = RelativePos(n), x = RelativeExtraPos(n);
      WriteColumns(w, r, kRelativeColumns, d, i);
      // The seventh relative column is numeric, so it is written directly while keeping the first
      // error.
      if (w.st.ok()) w.st = lista.SetNumber(r + 6, d.A_OTRORED[i]);
      w.S(x, d.A_NACI[n + 7]);
      w.S(x + 1, d.A_ADOP[n + 5]);
      w.S(x + 2, d.A_FALL[n + 5]);
      w.S(x + 3, d.A_NIVE[i]);
    }
    w.S("REPRESDNI", d.MREPRESDNI);
    w.S("REPRESNOM", d.MREPRESNOM);
    w.S("CUSTODNIF", d.MCUSTODNIF);
    w.S("CUSTODNOM", d.MCUSTODNOM);
    if (w.st.ok()) w.st = lista.Flush();
    LIBRATEX_RETURN_IF_ERROR(w.st);
  }
  for (int n = 1; n <= 6; ++n) {
    const int i = n - 1;
    // Every child not marked "+" loses its declarant record (declarants 3-8).
    if (d.A_HIJOCLA[i] != "+") {
      LIBRATEX_RETURN_IF_ERROR(DeleteDeclarant(lista, family, n + 2));
      continue;
    }
    LIBRATEX_RETURN_IF_ERROR(UpsertDeclarant(lista, family, n + 2));
    Writer w{lista, {}};
    // A region already stored on the child's record is kept; it is only filled in when it is 0.
    if (Int(lista, "COMUNIDAD") == 0) w.N("COMUNIDAD", region);
    w.S("DECLACLA", "+");
    w.S("DECLADNI", d.A_HIJODNI[i]);
    w.S("DECLANOM", d.A_HIJONOM[i]);
    w.S("DECLADIS", d.A_HIJODIS[i]);
    w.S("DECLACEU", d.A_HIJOCEU[i]);
    // On its own record the child is the first person.
    WritePerson(w, kFirstPersonPos, d, n + 1, n + 1);
    w.S(kCountryPos + 1 + n, d.A_PAIS[n + 1]);
    Reopen(w, lista);
    if (w.st.ok()) w.st = lista.Flush();
    LIBRATEX_RETURN_IF_ERROR(w.st);
  }
  // Runs only after all six children have been handled; any failure before this returns early, and
  // `Unlocker` still releases the locks.
  return Finish(lista, family_recno, sync);
}

}  // namespace libratex::entry
