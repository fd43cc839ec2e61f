/*
 * Reads one page value for a return: Read picks the case of the source variant and takes a number
 * from one of the liquidation's arrays, a number or padded text from the declarant's or the
 * family's record, or what the page's resolver answers for a computed name. ReadNumber reduces
 * that to a number.
 */
#include "page/source.h"

#include <type_traits>

namespace libratex::page {
namespace {

// The slot number indexes the chosen array as given; the final return is reached only for a value
// outside the enumerators.
double SlotValue(const tax::Liquidation& liq, Vector v, int k) {
  switch (v) {
    case Vector::kLiqui:
      return liq.A_LIQUI[k];
    case Vector::kLiquiPat:
      return liq.A_LIQUIPAT[k];
    case Vector::kApartado:
      return liq.A_APARTADO[k];
    case Vector::kPagina:
      return liq.A_PAGINA[k];
    case Vector::kPaginaPa:
      return liq.A_PAGINAPA[k];
    case Vector::kClave:
      return liq.A_CLAVE[k];
    case Vector::kDedSdo:
      return liq.A_DED_SDO[k];
    case Vector::kDedApl:
      return liq.A_DED_APL[k];
    case Vector::kOdBase:
      return liq.A_OD_BASE[k];
    case Vector::kDc:
      return liq.A_DC[k];
    case Vector::kFami:
      return liq.A_FAMI[k];
  }
  return 0;
}

// The declarant record comes straight from the view and may be null; without a family snapshot the
// family record is null too.
const tax::ListaRecord* RecordOf(const ReturnView& view, Record r) {
  if (r == Record::kDeclarant) return view.declarant;
  return view.family != nullptr ? view.family->FamilyRecord() : nullptr;
}

}  // namespace

Value Read(const ReturnView& view, const ValueSource& source, const Resolver& resolve) {
  return std::visit(
      [&](const auto& s) -> Value {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, Slot>) {
          if (view.liq == nullptr) return {};
          return {false, {}, SlotValue(*view.liq, s.vector, s.slot)};
        } else if constexpr (std::is_same_v<S, NumberOf>) {
          const tax::ListaRecord* rec = RecordOf(view, s.record);
          return {false, {}, rec != nullptr ? rec->Number(s.field.name()) : 0};
        } else if constexpr (std::is_same_v<S, Computed>) {
          if (!resolve) return {};
          return resolve(view, s.name);
        } else {
          // Text and date fields read as the stored text of the field's width.
          const tax::ListaRecord* rec = RecordOf(view, s.record);
          std::string text = rec != nullptr ? rec->Text(s.field.name()) : std::string();
          // Pads with blanks or cuts to the field's declared width, so a missing record reads as
          // that many blanks.
          text.resize(static_cast<std::size_t>(s.field.width()), ' ');
          return {true, std::move(text), 0};
        }
      },
      source);
}

double ReadNumber(const ReturnView& view, const ValueSource& source, const Resolver& resolve) {
  Value v = Read(view, source, resolve);
  // A text source, a date included, counts as 0.
  return v.isText ? 0 : v.number;
}

}  // namespace libratex::page
