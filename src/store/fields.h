// Typed handles of the fields of the office's tables: one per column of the
// layouts declared in store/layouts.cpp, with its name, type, width and
// position there (a test holds every handle to its layout, and every column
// of a layout to a handle).  Code reaches a field through its handle, so a
// misspelt name does not compile and a number cannot be read as text:
//
//   lista.GetString(lista::CARACTER);
//   renta.SetNumber(renta::VALOR(k), amount);
//
// Columns that repeat per person or per number are functions of that number
// (lista::HIJONOM(n), renta::VALOR(k)); a number outside the group gives a
// handle no table has (position 0), which reads as blank.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace libratex::store {

// A field name of at most 10 characters, made at compile time.
class FieldName {
 public:
  // N counts the terminating NUL of the literal, so N - 1 leaves it out: "DIAS" is a char[5] and
  // gives four characters.
  template <std::size_t N>
  constexpr FieldName(const char (&text)[N]) : FieldName(std::string_view(text, N - 1)) {}
  constexpr explicit FieldName(std::string_view text) { Append(text); }
  // `prefix`, the number `n` (1..99; anything else is "?") and `suffix`.
  static constexpr FieldName Numbered(std::string_view prefix, int n, std::string_view suffix) {
    // Each digit is a one-character view into the "0123456789" literal at the digit's index. HIJO,
    // 2, NOM gives "HIJO2NOM", 12 gives two digits, and 0 or 100 gives "?".
    FieldName f(prefix);
    if (n >= 10 && n <= 99) {
      f.Append(std::string_view(&"0123456789"[n / 10], 1));
      f.Append(std::string_view(&"0123456789"[n % 10], 1));
    } else if (n >= 1 && n <= 9) {
      f.Append(std::string_view(&"0123456789"[n], 1));
    } else {
      f.Append("?");
    }
    f.Append(suffix);
    return f;
  }
  constexpr std::string_view view() const { return {text_, size_}; }

 private:
  // Characters past the tenth are dropped without error. "FRACCIONAR" fills the buffer exactly.
  constexpr void Append(std::string_view s) {
    for (char c : s)
      if (size_ < sizeof text_) text_[size_++] = c;
  }
  // The buffer is not NUL-terminated; size_ alone marks where the name ends, and view() relies on
  // it.
  char text_[10] = {};
  std::size_t size_ = 0;
};

// Any handle's description, to walk a table's handles.
struct FieldRef {
  std::string name;
  FieldType type;
  int width;
  int decimals;
  int position;
  // Comparison is member by member, which is how the layout test matches a handle to its column.
  friend bool operator==(const FieldRef&, const FieldRef&) = default;
};

// The field type is a template argument, so handles of different FieldType are different C++ types
// and a handle of one type cannot be passed where another is expected.
template <FieldType kType>
class FieldHandle {
 public:
  constexpr FieldHandle(FieldName name, int width, int decimals, int position)
      : name_(name), width_(width), decimals_(decimals), position_(position) {}
  constexpr std::string_view name() const { return name_.view(); }
  static constexpr FieldType type() { return kType; }
  constexpr int width() const { return width_; }
  constexpr int decimals() const { return decimals_; }
  // 1-based column in the layout; 0 for a number outside its group.
  constexpr int position() const { return position_; }
  // This copies the name into a std::string, so the FieldRef does not depend on the handle it came
  // from.
  FieldRef ref() const { return {std::string(name()), kType, width_, decimals_, position_}; }

 private:
  FieldName name_;
  int width_;
  int decimals_;
  int position_;
};

// The handle of member `n` (1..count) of a group of columns that repeats
// every `stride` columns from column `first`.
template <class Handle>
constexpr Handle Member(std::string_view prefix, int n, std::string_view suffix, int width,
                        int decimals, int first, int stride, int count) {
  // An out-of-range n turns into 0 for both name and position: HIJONOM(7) gives "HIJO?NOM" at
  // position 0. HIJONOM(2) gives 35 + 1 * 8 = 43.
  const bool in = n >= 1 && n <= count;
  return Handle(FieldName::Numbered(prefix, in ? n : 0, suffix), width, decimals,
                in ? first + (n - 1) * stride : 0);
}

// LISTA17: families and declarants.
namespace lista {
// One column each, in record order.
inline constexpr NumberField RENTANUM{"RENTANUM", 3, 0, 1};
inline constexpr NumberField DECLANUM{"DECLANUM", 1, 0, 2};
inline constexpr TextField CARACTER{"CARACTER", 2, 0, 3};
inline constexpr TextField ELEDECLAR{"ELEDECLAR", 1, 0, 4};
inline constexpr TextField PATIMPRES{"PATIMPRES", 2, 0, 5};
inline constexpr TextField RENIMPRES{"RENIMPRES", 2, 0, 6};
inline constexpr TextField DELEG{"DELEG", 20, 0, 7};
inline constexpr TextField ADMIN{"ADMIN", 20, 0, 8};
inline constexpr TextField CODIGADM{"CODIGADM", 5, 0, 9};
inline constexpr NumberField COMUNIDAD{"COMUNIDAD", 2, 0, 10};
inline constexpr NumberField DIAS{"DIAS", 3, 0, 11};
inline constexpr DateField PERIODO{"PERIODO", 8, 0, 12};
inline constexpr TextField REGIMMAT{"REGIMMAT", 1, 0, 13};
inline constexpr TextField CODIGVIA{"CODIGVIA", 5, 0, 14};
inline constexpr TextField NOMBRVIA{"NOMBRVIA", 30, 0, 15};
inline constexpr TextField NUMERVIA{"NUMERVIA", 7, 0, 16};
inline constexpr TextField ESCALVIA{"ESCALVIA", 2, 0, 17};
inline constexpr TextField PISOVIA{"PISOVIA", 2, 0, 18};
inline constexpr TextField PUERTVIA{"PUERTVIA", 2, 0, 19};
inline constexpr TextField TELEFONO{"TELEFONO", 10, 0, 20};
inline constexpr TextField CODIGPOS{"CODIGPOS", 5, 0, 21};
inline constexpr TextField MUNIC{"MUNIC", 18, 0, 22};
inline constexpr TextField PROVI{"PROVI", 18, 0, 23};
inline constexpr TextField DECLACLA{"DECLACLA", 1, 0, 24};
inline constexpr TextField DECLADNI{"DECLADNI", 10, 0, 25};
inline constexpr TextField DECLANOM{"DECLANOM", 35, 0, 26};
inline constexpr NumberField DECLAPAI{"DECLAPAI", 3, 0, 27};
inline constexpr NumberField DECLAANO{"DECLAANO", 4, 0, 28};
inline constexpr TextField DECLADIS{"DECLADIS", 1, 0, 29};
inline constexpr TextField DECLACEU{"DECLACEU", 1, 0, 30};
inline constexpr TextField DECLAEXT{"DECLAEXT", 1, 0, 31};
inline constexpr TextField DECLAASI{"DECLAASI", 1, 0, 32};
// Positions jump from 32 to 109 because columns 33–108 belong to the first blocks of the children
// (33–80) and the relatives (81–108).
inline constexpr TextField DECLASEX{"DECLASEX", 1, 0, 109};
inline constexpr DateField DECLANAC{"DECLANAC", 8, 0, 110};
inline constexpr TextField DECLAAUX{"DECLAAUX", 1, 0, 111};
inline constexpr TextField DECLACAM{"DECLACAM", 1, 0, 112};
inline constexpr TextField DECLAPRIM{"DECLAPRIM", 1, 0, 113};
inline constexpr TextField DECLARECT{"DECLARECT", 1, 0, 114};
inline constexpr TextField DECLACERT{"DECLACERT", 1, 0, 115};
inline constexpr TextField DECLABORR{"DECLABORR", 1, 0, 116};
inline constexpr TextField CONYUSEX{"CONYUSEX", 1, 0, 117};
inline constexpr DateField CONYUNAC{"CONYUNAC", 8, 0, 118};
inline constexpr TextField CONYUAUX{"CONYUAUX", 1, 0, 119};
inline constexpr TextField CONYUCAM{"CONYUCAM", 1, 0, 120};
inline constexpr TextField CONYUPRIM{"CONYUPRIM", 1, 0, 121};
inline constexpr TextField CONYURECT{"CONYURECT", 1, 0, 122};
inline constexpr TextField CONYUCERT{"CONYUCERT", 1, 0, 123};
inline constexpr TextField CONYUBORR{"CONYUBORR", 1, 0, 124};
// Positions 125–200 belong to the second blocks of the children and the relatives, so the single
// columns resume at 201.
inline constexpr TextField CONYUCLA{"CONYUCLA", 1, 0, 201};
inline constexpr TextField CONYUDNI{"CONYUDNI", 10, 0, 202};
inline constexpr TextField CONYUNOM{"CONYUNOM", 35, 0, 203};
inline constexpr NumberField CONYUANO{"CONYUANO", 4, 0, 204};
inline constexpr TextField CONYUDIS{"CONYUDIS", 1, 0, 205};
inline constexpr TextField CONYUCEU{"CONYUCEU", 1, 0, 206};
inline constexpr TextField REPRESDNI{"REPRESDNI", 10, 0, 207};
inline constexpr TextField REPRESNOM{"REPRESNOM", 35, 0, 208};
inline constexpr TextField CUSTODNIF{"CUSTODNIF", 10, 0, 209};
inline constexpr TextField CUSTODNOM{"CUSTODNOM", 35, 0, 210};
inline constexpr TextField TIPDECLAR{"TIPDECLAR", 1, 0, 211};
inline constexpr TextField SUSPENDE{"SUSPENDE", 1, 0, 212};
inline constexpr TextField FRACCIONAR{"FRACCIONAR", 1, 0, 213};
inline constexpr TextField OBLDEC{"OBLDEC", 1, 0, 214};
inline constexpr TextField PATOBLIG{"PATOBLIG", 1, 0, 215};
inline constexpr TextField REVISADO{"REVISADO", 1, 0, 216};
inline constexpr NumberField CUOTA{"CUOTA", 15, 2, 217};
inline constexpr NumberField BASEREN{"BASEREN", 15, 2, 218};
inline constexpr NumberField BASEGEN{"BASEGEN", 15, 2, 219};
inline constexpr NumberField GANAGEN{"GANAGEN", 15, 2, 220};
inline constexpr NumberField REDULIM{"REDULIM", 15, 2, 221};
inline constexpr NumberField REDULIQ{"REDULIQ", 15, 2, 222};
inline constexpr NumberField GANAESP{"GANAESP", 15, 2, 223};
inline constexpr NumberField BASEESP{"BASEESP", 15, 2, 224};
inline constexpr NumberField ANUHIJOS{"ANUHIJOS", 15, 2, 225};
inline constexpr NumberField RETENCION{"RETENCION", 15, 2, 226};
inline constexpr NumberField PENSIEXE{"PENSIEXE", 15, 2, 227};
// Width 9 with 4 decimals, unlike the other amounts, which have width 15 with 2 decimals.
inline constexpr NumberField TIPOMED{"TIPOMED", 9, 4, 228};
inline constexpr NumberField CUOTAREN{"CUOTAREN", 15, 2, 229};
inline constexpr NumberField CUOTAEFE{"CUOTAEFE", 15, 2, 230};
inline constexpr NumberField CUOTALIQ{"CUOTALIQ", 15, 2, 231};
inline constexpr NumberField CUOTAEXT{"CUOTAEXT", 15, 2, 232};
inline constexpr NumberField BASEEXT{"BASEEXT", 15, 2, 233};
inline constexpr NumberField BASEPAT{"BASEPAT", 15, 2, 234};
inline constexpr NumberField BASENO{"BASENO", 15, 2, 235};
inline constexpr NumberField BASECEU{"BASECEU", 15, 2, 236};
inline constexpr NumberField CUOTAPAT{"CUOTAPAT", 15, 2, 237};
inline constexpr NumberField NUMERICO{"NUMERICO", 10, 0, 238};
inline constexpr NumberField PATGENER{"PATGENER", 15, 2, 239};
inline constexpr NumberField PATDIVIR{"PATDIVIR", 15, 2, 240};
inline constexpr TextField DECLAPAIC{"DECLAPAIC", 3, 0, 241};
inline constexpr TextField CONYUPAIC{"CONYUPAIC", 3, 0, 242};
// Positions 243–248 belong to HIJOPAIC(1..6), so the single columns resume at 249.
inline constexpr NumberField PATCUOTR{"PATCUOTR", 15, 2, 249};
inline constexpr NumberField BIENCAT{"BIENCAT", 15, 2, 250};
inline constexpr NumberField BIENVAL{"BIENVAL", 15, 2, 251};
inline constexpr NumberField IMPOPAT{"IMPOPAT", 15, 2, 252};
inline constexpr NumberField BIENEXTR{"BIENEXTR", 15, 2, 253};
inline constexpr NumberField BASAHORRO{"BASAHORRO", 15, 2, 254};
inline constexpr NumberField CUOAHORRO{"CUOAHORRO", 15, 2, 255};
inline constexpr TextField PAIS{"PAIS", 3, 0, 256};
// Children (n = 1..6), other relatives (n = 1..4) and the spare columns (n = 1..4).
constexpr TextField HIJOCLA(int n) { return Member<TextField>("HIJO", n, "CLA", 1, 0, 33, 8, 6); }
constexpr TextField HIJODNI(int n) { return Member<TextField>("HIJO", n, "DNI", 10, 0, 34, 8, 6); }
constexpr TextField HIJONOM(int n) { return Member<TextField>("HIJO", n, "NOM", 35, 0, 35, 8, 6); }
constexpr TextField HIJOPAR(int n) { return Member<TextField>("HIJO", n, "PAR", 5, 0, 36, 8, 6); }
constexpr TextField HIJOFAM(int n) { return Member<TextField>("HIJO", n, "FAM", 1, 0, 37, 8, 6); }
constexpr TextField HIJODIS(int n) { return Member<TextField>("HIJO", n, "DIS", 1, 0, 38, 8, 6); }
constexpr TextField HIJOCON(int n) { return Member<TextField>("HIJO", n, "CON", 1, 0, 39, 8, 6); }
constexpr TextField HIJOCEU(int n) { return Member<TextField>("HIJO", n, "CEU", 1, 0, 40, 8, 6); }
// Each relative takes seven columns from 81, so relative 4 occupies 102–108.
constexpr TextField OTRODNI(int n) { return Member<TextField>("OTRO", n, "DNI", 10, 0, 81, 7, 4); }
constexpr TextField OTRONOM(int n) { return Member<TextField>("OTRO", n, "NOM", 35, 0, 82, 7, 4); }
constexpr TextField OTROPAR(int n) { return Member<TextField>("OTRO", n, "PAR", 5, 0, 83, 7, 4); }
constexpr TextField OTROFAM(int n) { return Member<TextField>("OTRO", n, "FAM", 1, 0, 84, 7, 4); }
constexpr TextField OTRODIS(int n) { return Member<TextField>("OTRO", n, "DIS", 1, 0, 85, 7, 4); }
constexpr TextField OTROCON(int n) { return Member<TextField>("OTRO", n, "CON", 1, 0, 86, 7, 4); }
constexpr NumberField OTRORED(int n) {
  return Member<NumberField>("OTRO", n, "RED", 1, 0, 87, 7, 4);
}
// This second child block has stride 10 from 125, so child 6's columns are 175–184.
constexpr TextField HIJOSEX(int n) { return Member<TextField>("HIJO", n, "SEX", 1, 0, 125, 10, 6); }
constexpr DateField HIJONAC(int n) { return Member<DateField>("HIJO", n, "NAC", 8, 0, 126, 10, 6); }
constexpr TextField HIJOAUX(int n) { return Member<TextField>("HIJO", n, "AUX", 1, 0, 127, 10, 6); }
constexpr TextField HIJOCAM(int n) { return Member<TextField>("HIJO", n, "CAM", 1, 0, 128, 10, 6); }
constexpr TextField HIJOPRIM(int n) {
  return Member<TextField>("HIJO", n, "PRIM", 1, 0, 129, 10, 6);
}
constexpr TextField HIJORECT(int n) {
  return Member<TextField>("HIJO", n, "RECT", 1, 0, 130, 10, 6);
}
constexpr TextField HIJOCERT(int n) {
  return Member<TextField>("HIJO", n, "CERT", 1, 0, 131, 10, 6);
}
constexpr TextField HIJOBORR(int n) {
  return Member<TextField>("HIJO", n, "BORR", 1, 0, 132, 10, 6);
}
constexpr DateField HIJOADO(int n) { return Member<DateField>("HIJO", n, "ADO", 8, 0, 133, 10, 6); }
constexpr DateField HIJOFAL(int n) { return Member<DateField>("HIJO", n, "FAL", 8, 0, 134, 10, 6); }
// Relatives' dates and level take four columns each from 185, so relative 4 ends at 200.
constexpr DateField OTRONAC(int n) { return Member<DateField>("OTRO", n, "NAC", 8, 0, 185, 4, 4); }
constexpr DateField OTROADO(int n) { return Member<DateField>("OTRO", n, "ADO", 8, 0, 186, 4, 4); }
constexpr DateField OTROFAL(int n) { return Member<DateField>("OTRO", n, "FAL", 8, 0, 187, 4, 4); }
constexpr TextField OTRONIVE(int n) {
  return Member<TextField>("OTRO", n, "NIVE", 1, 0, 188, 4, 4);
}
// Stride 1 puts one column per child side by side, at 243–248.
constexpr TextField HIJOPAIC(int n) {
  return Member<TextField>("HIJO", n, "PAIC", 3, 0, 243, 1, 6);
}
// The suffix is empty, so the names are RESERVA1 to RESERVA4 at positions 257–260.
constexpr TextField RESERVA(int n) { return Member<TextField>("RESERVA", n, "", 10, 0, 257, 1, 4); }
// Every handle, for the test that holds them to the layout.
std::vector<FieldRef> AllFields();
}  // namespace lista

// RENTA17: elements and wealth items.
namespace renta {
inline constexpr NumberField RENTANUM{"RENTANUM", 3, 0, 1};
inline constexpr NumberField DECLANUM{"DECLANUM", 1, 0, 2};
inline constexpr TextField APARTADO{"APARTADO", 2, 0, 3};
inline constexpr NumberField ELEMENTO{"ELEMENTO", 3, 0, 4};
inline constexpr TextField CLAVE{"CLAVE", 2, 0, 5};
inline constexpr TextField TEXTO{"TEXTO", 70, 0, 6};
// VALOR() the element's amount, VALOR(k) its column k (1..70).
constexpr NumberField VALOR(int k = 0) {
  // k = 0 is the element's own amount at position 7. k from 1 to 70 maps to position 10 + k, so
  // VALOR(3) is "VALOR3" at 13 and VALOR(70) is at 80. Any other k gives "VALOR?" at position 0.
  return k == 0 ? NumberField("VALOR", 15, 2, 7)
                : Member<NumberField>("VALOR", k, "", 15, 2, 11, 1, 70);
}
inline constexpr NumberField VALORANT{"VALORANT", 15, 2, 8};
// This RENTA17 RESERVA is separate from lista::RESERVA: two columns of width 2 at positions 9 and
// 10.
constexpr TextField RESERVA(int n) { return Member<TextField>("RESERVA", n, "", 2, 0, 9, 1, 2); }
std::vector<FieldRef> AllFields();
}  // namespace renta

// RENTEXTO: screen texts and the office's semaphore records.
namespace rentexto {
inline constexpr TextField CLAVE{"CLAVE", 2, 0, 1};
inline constexpr TextField TEXTO{"TEXTO", 78, 0, 2};
std::vector<FieldRef> AllFields();
}  // namespace rentexto

// RENTABLA: reference tables.
namespace rentabla {
inline constexpr TextField CLAVE{"CLAVE", 2, 0, 1};
inline constexpr TextField IAE{"IAE", 6, 0, 2};
inline constexpr NumberField EXCESO{"EXCESO", 12, 2, 3};
// TEXTO(k) for k = 1..7 sits at 3 + k, and NUMERO(k) at 10 + k, so the two groups are consecutive
// and do not overlap.
constexpr TextField TEXTO(int k) { return Member<TextField>("TEXTO", k, "", 20, 0, 4, 1, 7); }
constexpr NumberField NUMERO(int k) {
  return Member<NumberField>("NUMERO", k, "", 12, 2, 11, 1, 7);
}
std::vector<FieldRef> AllFields();
}  // namespace rentabla

}  // namespace libratex::store
