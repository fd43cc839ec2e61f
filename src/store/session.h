// The program-wide state through which the menus and the entry procedures
// talk to each other, under the names the whole program uses for it.  The
// screen-side part (current option, pending message, saved menu screen,
// window stack) lives with the console; the liquidation vectors belong to
// the tax engine, which returns them.
#pragma once

#include <string>
#include <string_view>

namespace libratex::store {

// Page sets of the print batch: runs of two-character page codes.  Fixed for
// the tax year; stored values of the same names never survive a restart.
struct PageSets {
  std::string_view MMEM1BLO1 = "1 2 3 4 5 6 7 8 9 1011121314D S ";
  std::string_view MMEM2BLO1 = "1 2 3 4 5 6 7 8 9 1011121314D ";
  std::string_view MMEM2BLO2 = "S ";
  std::string_view MMEM3BLO1 = "D 1 2 3 4 5 6 7 8 9 1011121314151617";
  std::string_view MMEM3BLO2 = "";
  std::string_view MMEMSIM = "1 2 3 4 5 6 D ";
  std::string_view MMEMPAD = "1 2 3 4 5 6 ";
  std::string_view MMEMSIMPEG = "1 2 3 4 5 6 D S ";
  std::string_view MMEMABR = "1 2 3 D ";
  std::string_view MMEM1PAT1 = "1 2 3 4 5 6 7 8 9 10D ";
  std::string_view MMEM2PAT1 = "1 2 3 4 5 6 7 8 9 10D ";
  std::string_view MMEM2PAT2 = "D ";
  std::string_view MMEM3PAT1 = "1 2 3 4 5 6 7 8 9 10D ";
};
inline constexpr PageSets kPageSets{};

// Dates are dBASE date strings "YYYYMMDD" (eight blanks: no date), the form
// the tables and the settings file keep them in.

// Days from 1 January 1 to the date; 0 for a blank or malformed date.
// Differences of two day numbers count the days between two dates.
long DayNumber(std::string_view yyyymmdd);

// Today's date on this machine, "YYYYMMDD".
std::string Today();

// The tax year's parameters: 2017.
struct TaxYear {
  std::string MRENPERINI = "20161231";  // day before the first day of the period
  std::string MRENPERFIN = "20171231";  // accrual date, last day of the period
  double MPATOBLBIE = 2000000;          // wealth-tax gross-assets threshold
  double MPATDEDGEN = 700000;           // wealth-tax general exempt amount

  // MRENPERFIN - MRENPERINI: 365 for the whole year.
  long PeriodDays() const { return DayNumber(MRENPERFIN) - DayNumber(MRENPERINI); }
};

// The family being worked on.
struct FamilyState {
  int MNUMERO = 0;                             // family number; 999 create, -1 leave in the prompt
  std::string MNOMBRE = std::string(35, ' ');  // name on the family record
  long MREGISLIS = 0;                          // LISTA17 record number of the family record
  long MREGIS = 0;                             // record of the current declarant or element
  std::string MMENUDECLA = " ";                // declarant digits of the family ("1", "012...")
  std::string MDECLAR = " ";                   // chosen declarant digit, "-" when the user left
  int MCOMUNIDAD = 0;                          // region code of declarant 1
  int MCONYUCOM = 0;                           // region code of the spouse

  // Forgets the current family, as the print entries do before they start;
  // MNUMERO is kept so that the prompt can offer it again.
  void Clear() {
    MNOMBRE = std::string(35, ' ');
    MMENUDECLA = " ";
    MREGISLIS = 0;
    MREGIS = 0;
  }
};

// The declarant being computed or printed.
struct DeclarantState {
  double MDIAS = 0;             // fraction of the tax period that applies
  std::string MDECLAEXT = " ";  // the declarant's DECLAEXT flag
  double MPART = 1;             // 1, or 0.50 when amounts are split between spouses
  bool M_LLAMAACA = false;      // set while finishing drives review and printing
};

// Office-wide working values.
struct WorkState {
  std::string MFECHA = Today();  // work date printed on forms and listings
  int MLONG = 72;                // page length in lines (MMEMPAGINA)
  // The cursor shape MCURSOR lives with the screen (console::Ui).
};

// Everything above, as one object owned by the program's entry.
struct Session {
  std::string MVERSION = "LIBRATEX";  // product name shown in titles
  FamilyState family;
  DeclarantState declarant;
  WorkState work;
  TaxYear tax_year;
  PageSets pages;
};

}  // namespace libratex::store
