// The cover data of a family as the cover screens edit them: working copies
// of the family record's fields, the complementary data of its twelve
// persons, and the reading and writing of the family record and of the
// declarant records that follow from it (declarant 1, the spouse, the
// children who file).
//
// The complementary data live in fixed positional blocks of the LISTA17
// record (see docs/formats.md, "Cover data blocks"): on the family record
// the first person is declarant 1 and the second the spouse; on the spouse's
// record the two are swapped; on a child's record the first block holds the
// child and the child's country stays at its family-record position.
#pragma once

#include <string>
#include <vector>

#include "store/status.h"
#include "store/table.h"

namespace libratex::entry {

// Positions of the blocks in a LISTA17 record (1-based).
inline constexpr int kChildrenPos = 33;        // 6 x 8 columns
inline constexpr int kRelativesPos = 81;       // 4 x 7 columns
inline constexpr int kFirstPersonPos = 109;    // 8 columns
inline constexpr int kSecondPersonPos = 117;   // 8 columns
inline constexpr int kChildExtraPos = 125;     // 6 x 10 columns
inline constexpr int kRelativeExtraPos = 185;  // 4 x 4 columns
inline constexpr int kCountryPos = 241;        // persons 1 to 8, one column each

struct CoverData {
  // First screen.
  std::string MPERIODO = "        ";  // "YYYYMMDD"
  std::string MDECLACLA = "+";
  std::string MDECLADNI = std::string(10, ' ');
  std::string MDECLANOM = std::string(35, ' ');
  std::string MDECLADIS = " ";
  std::string MDECLACEU = " ";
  int MCOMUNFAM = 0;
  std::string MREGIMMAT = " ";
  std::string MCODIGVIA = std::string(5, ' ');
  std::string MNOMBRVIA = std::string(29, ' ');
  std::string MCAMBIVIA = " ";
  std::string MNUMERVIA = std::string(7, ' ');
  std::string MESCALVIA = "  ";
  std::string MPISOVIA = "  ";
  std::string MPUERTVIA = "  ";
  std::string MTELEFONO = std::string(10, ' ');
  std::string MCODIGPOS = std::string(5, ' ');
  std::string MMUNIC = std::string(18, ' ');
  std::string MPROVI = std::string(18, ' ');
  std::string MDECLAEXT = " ";
  std::string MDECLAASI = " ";
  std::string MCONYUCLA = " ";
  std::string MCONYUDNI = std::string(10, ' ');
  std::string MCONYUNOM = std::string(35, ' ');
  std::string MCONYUDIS = " ";
  std::string MCONYUCEU = " ";
  int MCOMUNCON = 0;
  // Carried unchanged (not on the screens).
  std::string MDELEG = std::string(20, ' ');
  std::string MADMIN = std::string(20, ' ');
  std::string MCODIGADM = std::string(5, ' ');
  double MDECLAANO = 0;
  double MCONYUANO = 0;

  // Complementary data: persons 1 declarant 1, 2 spouse, 3-8 children 1-6,
  // 9-12 relatives 1-4.  Index 0 is person 1 (A_ADOP / A_FALL: person 3).
  std::vector<std::string> A_SEXO = std::vector<std::string>(8, " ");
  std::vector<std::string> A_NACI = std::vector<std::string>(12, "        ");
  std::vector<std::string> A_PAIS = std::vector<std::string>(8, "   ");
  std::vector<std::string> A_CAMB = std::vector<std::string>(8, " ");
  std::vector<std::string> A_PRIM = std::vector<std::string>(8, " ");
  std::vector<std::string> A_RECT = std::vector<std::string>(8, " ");
  std::vector<std::string> A_CERT = std::vector<std::string>(8, " ");
  std::vector<std::string> A_BORR = std::vector<std::string>(8, "0");
  std::vector<std::string> A_ADOP = std::vector<std::string>(10, "        ");
  std::vector<std::string> A_FALL = std::vector<std::string>(10, "        ");
  std::vector<std::string> A_NIVE = std::vector<std::string>(4, " ");

  // Second screen.
  std::vector<std::string> A_HIJOCLA = std::vector<std::string>(6, " ");
  std::vector<std::string> A_HIJODNI = std::vector<std::string>(6, std::string(10, ' '));
  std::vector<std::string> A_HIJONOM = std::vector<std::string>(6, std::string(35, ' '));
  std::vector<std::string> A_HIJOPAR = std::vector<std::string>(6, std::string(5, ' '));
  std::vector<std::string> A_HIJOFAM = std::vector<std::string>(6, " ");
  std::vector<std::string> A_HIJODIS = std::vector<std::string>(6, " ");
  std::vector<std::string> A_HIJOCON = std::vector<std::string>(6, " ");
  std::vector<std::string> A_HIJOCEU = std::vector<std::string>(6, " ");
  std::vector<std::string> A_OTRODNI = std::vector<std::string>(4, std::string(10, ' '));
  std::vector<std::string> A_OTRONOM = std::vector<std::string>(4, std::string(35, ' '));
  std::vector<std::string> A_OTROPAR = std::vector<std::string>(4, std::string(5, ' '));
  std::vector<std::string> A_OTROFAM = std::vector<std::string>(4, " ");
  std::vector<std::string> A_OTRODIS = std::vector<std::string>(4, " ");
  std::vector<std::string> A_OTROCON = std::vector<std::string>(4, " ");
  std::vector<int> A_OTRORED = std::vector<int>(4, 0);
  std::string MCUSTODNIF = std::string(10, ' ');
  std::string MCUSTODNOM = std::string(35, ' ');
  std::string MREPRESDNI = std::string(10, ' ');
  std::string MREPRESNOM = std::string(35, ' ');

  // Clears everything of person `person` (1-12) kept in the lists above.
  void ClearPerson(int person);
  // Clears child n (1-6) or relative n (1-4) with their complementary data.
  void ClearChild(int n);
  void ClearRelative(int n);
  // Clears the spouse's identity and complementary data.
  void ClearSpouse();
};

// Loads every field of the family record (the current record of `lista`)
// into `d`, values outside their sets as blank.  The spouse's region is not
// on the family record: the caller fills MCOMUNCON.
void LoadCover(const store::Table& lista, CoverData* d);

// Writes the first screen: the family record `family_recno` of family
// `family` and the records of declarant 1 and the spouse (appended, brought
// back, updated or deleted).  Every record is changed under a waiting lock;
// locks are released at the end.  `sync`: force the tables to disk.
store::Status StoreFirstScreen(store::Table& lista, int family, uint32_t family_recno, CoverData& d,
                               bool sync);

// Gives a family record whose status fields were never written (ELEDECLAR,
// RENIMPRES and PATIMPRES all blank: a family created by an older version
// and cut off before its second cover screen) the status of a new family,
// "0", "- " and "0 ", when the family has no data in `renta` (RENTA17 with
// its family index active); with data, whose entry activated its returns,
// only RENIMPRES gets "- ".  `*repaired` says whether anything was written.
// Under the record's waiting lock; LISTA17 is left on the family record.
store::Status RepairFamilyStatus(store::Table& lista, store::Table& renta, int family,
                                 uint32_t family_recno, bool* repaired);

// Writes the second screen: children, relatives, other parent and
// representative on the family record, and the children's declarant
// records.
store::Status StoreSecondScreen(store::Table& lista, int family, uint32_t family_recno,
                                const CoverData& d, bool sync);

}  // namespace libratex::entry
