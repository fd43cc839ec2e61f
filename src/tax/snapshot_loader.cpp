/*
 * Copies one family out of the open LISTA17 and RENTA17 tables into a FamilySnapshot. LoadFamily
 * seeks the family in LISTA17 and reads each of its records with ReadListaRecord. It then seeks
 * the same family in RENTA17 and reads records with ReadElement for as long as RENTANUM matches.
 * Both tables' record pointers move as it goes. Last, it sorts the elements and derives
 * MMENUDECLA, the same finishing steps FamilyBuilder::Build takes.
 */
#include "tax/snapshot_loader.h"

#include "store/navigation.h"

namespace libratex::tax {
namespace {

// VALORk is field 10 + k of RENTA17.
constexpr int kFirstValueField = 11;

}  // namespace

// Resets *out first so that a reused record keeps no fields from an earlier read. Numeric fields
// are read with GetNumber; every other type is stored as text, with the field type's value cast to
// char.
void ReadListaRecord(const store::Table& lista, ListaRecord* out) {
  *out = ListaRecord();
  const int n = lista.FieldCount();
  for (int pos = 1; pos <= n; ++pos) {
    const store::FieldDef& f = lista.Field(pos);
    if (f.type == store::FieldType::kNumeric) {
      out->AddNumber(f.name, lista.GetNumber(pos));
    } else {
      out->AddText(f.name, lista.GetString(pos), static_cast<char>(f.type));
    }
  }
}

void ReadElement(const store::Table& renta, ElementRecord* out) {
  out->RENTANUM = static_cast<int>(renta.GetNumber("RENTANUM"));
  out->DECLANUM = static_cast<int>(renta.GetNumber("DECLANUM"));
  out->APARTADO = renta.GetString("APARTADO");
  out->APARTADO.resize(2, ' ');
  out->ELEMENTO = static_cast<int>(renta.GetNumber("ELEMENTO"));
  out->CLAVE = renta.GetString("CLAVE");
  out->TEXTO = renta.GetString("TEXTO");
  out->VALOR = renta.GetNumber("VALOR");
  out->VALORANT = renta.GetNumber("VALORANT");
  const int fields = renta.FieldCount();
  for (int k = 1; k <= kElementColumns; ++k) {
    // Column k is field 10 + k, so VALOR1 is field 11 and VALOR70 is field 80. Columns past the
    // table's last field are set to 0.
    const int pos = kFirstValueField + k - 1;
    out->SetCol(k, pos <= fields ? renta.GetNumber(pos) : 0.0);
  }
}

store::Status LoadFamily(store::Table& lista, store::Table& renta, int family,
                         FamilySnapshot* out) {
  *out = FamilySnapshot();
  out->RENTANUM = family;
  // The range check comes after the reset, so a rejected family still leaves a cleared snapshot
  // with RENTANUM set.
  if (family < 0 || family > 999) return store::Status::NotFound("familia fuera de rango");

  bool found = false;
  LIBRATEX_RETURN_IF_ERROR(store::SeekFamily(lista, family, &found));
  if (!found)
    return store::Status::NotFound("familia " + std::to_string(family)).WithFile(lista.Path());
  for (bool more = true; more;) {
    ListaRecord r;
    ReadListaRecord(lista, &r);
    out->lista.push_back(std::move(r));
    LIBRATEX_RETURN_IF_ERROR(store::NextInFamily(lista, family, &more));
  }
  // Declarant records without their family record are left-overs, not a
  // family: nothing could be computed or stored for them as a whole.
  if (out->FamilyRecord() == nullptr) {
    const int n = family;
    *out = FamilySnapshot();
    out->RENTANUM = n;
    return store::Status::NotFound("familia " + std::to_string(n) + " sin registro de familia")
        .WithFile(lista.Path());
  }

  LIBRATEX_RETURN_IF_ERROR(renta.Seek(store::FamilyKey(family)));
  // When Seek finds nothing, elements stay empty and the load still succeeds.
  if (renta.Found()) {
    // Stops at end of file or at the first record of another family. This relies on the active
    // order keeping one family's records next to each other.
    while (!renta.Eof() && static_cast<int>(renta.GetNumber("RENTANUM")) == family) {
      ElementRecord e;
      ReadElement(renta, &e);
      out->elements.push_back(std::move(e));
      LIBRATEX_RETURN_IF_ERROR(renta.Skip(1));
    }
  }
  // Sorting puts the elements in declarant/section order, which DeclarantRange needs.
  out->SortElements();
  out->MMENUDECLA = out->DeriveMenuDecla();
  return store::Status::OK();
}

}  // namespace libratex::tax
