// Entry procedure of the office utilities.
#pragma once

#include <functional>
#include <string>

#include "console/printer.h"
#include "entry/program.h"
#include "store/status.h"

namespace libratex::office {

// Office utility chosen in MOPCION.
void ENTRADES(entry::Program& p);

// 6.2: numbers the prepared invoices (number 0) of a range of families.
void FACTURAR(entry::Program& p);

// 6.4 and 6.5: the listing of the invoices of a range of numbers, dates and
// families, or their forms, on the office's printer.
void LIMIFACT(entry::Program& p);

// What options 6 and 7 print for the declarant of each invoice the
// selection finds (a circular, or labels).
struct DeclarantJob {
  std::string title;
  bool labels = false;  // asks "Cantid.por Decla." into *copies
  int* copies = nullptr;
  // After the selection found something and the printer job opened: the
  // set-up bytes (and the circular loaded).  False stops, already said.
  std::function<bool(console::PrintOutput&)> start;
  std::function<store::Status(entry::Program&, console::PrintOutput&, int family, int declarant)>
      print;
  // The pending label row; the scratch table emptied.
  std::function<void(console::PrintOutput&)> finish;
};
// 6.6 and 6.7 by invoices: the selection of the listing, `job` for each invoice.
void LIMIFACT(entry::Program& p, DeclarantJob* job);

// 6.3: edits a circular (or creates it) and prints a test copy.
void EDITCIRC(entry::Program& p);
// 6.6 (circulars) and 6.7 (labels, `labels` true).
void LIMICIRC(entry::Program& p, bool labels);

}  // namespace libratex::office
