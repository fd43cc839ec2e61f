/*
 * Holds a fixed table of wealth classes that pairs the key shown to the user with the stored key,
 * and gives each a title, form number, heading, text layout and texts code. Lookups by either key
 * first cut or blank-pad it to two characters. An item's free text is a fixed-length record; its
 * layout cuts the text into parts by 1-based position and length, and JoinItem writes edited parts
 * back over it. Amounts go into fixed-width fields as whole units and are read back from them.
 */
#include "tax/wealth_classes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/money.h"

namespace libratex::tax {
namespace {

// Every item text is padded or cut to this length before parts are read or written, so each part
// must end by position 70; the longest, urban 23 plus 37, ends at 59.
constexpr int kTextLength = 70;

// The ownership of a property: full, bare or time-share.
constexpr std::string_view kOwnershipHelp = "[P] P.Dominio /[N] Nuda P. /[M] Multipropiedad /";
constexpr std::string_view kOwnershipLink =
    "Blanco borra. /[P] P.Dominio /[N] Nuda P. /[M] Multiprop.";
constexpr std::string_view kRightHelp = "[U] Usufructo /[D] Der.aprovecha. /[O] Otros /";
constexpr std::string_view kRightLink =
    "Blanco borra. /[U] Usufructo /[D] Der.aprovecha. /[O] Otros";
constexpr std::string_view kBlankDeletes = "Blanco borra.";

// The leading blank in " PNM" lets the ownership character be left empty, since ItemPartAccepts
// tests a blank value against this list.
constexpr ItemPart kUrban[] = {
    {1, 1, 2, false, " PNM", "", kOwnershipLink},
    {2, 1, 4, false, " HVLO", "[H] Viv.Habitual /[V] Vivienda / [L] Local / [O] Otro ",
     "[H] Viv.Habitual /[V] Vivienda /[L] Local /[O] Otro"},
    {3, 20, 6},
    {23, 37, 27},
};
constexpr ItemPart kRural[] = {
    {1, 1, 2, false, " PNM", "", kOwnershipLink},
    {2, 20, 4},
    {22, 11, 25},
    {33, 11, 37},
    {44, 6, 49},
    {50, 6, 57},
};
// Parts need not follow text order: CutItem returns position 28 first and the text at position 1
// last.
constexpr ItemPart kBusinessAsset[] = {
    {28, 6, 2, false, "", "", kBlankDeletes},
    {34, 20, 10},
    {1, 27, 37},
};
constexpr ItemPart kBusinessProperty[] = {
    {28, 6, 2, false, "", "", kBlankDeletes},
    {34, 1, 10, false, " UR", "[U] Urbano / [R] Rústico ", "[U] Urbano /[R] Rústico"},
    {35, 20, 12},
    {1, 27, 37},
};
constexpr ItemPart kAccount[] = {
    {1, 38, 2, false, "", "", kBlankDeletes},
    {39, 20, 44},
};
constexpr ItemPart kDescription[] = {
    {1, 60, 2, false, "", "", kBlankDeletes},
};
constexpr ItemPart kAnnuity[] = {
    {1, 40, 2, false, "", "", kBlankDeletes},
    {41, 1, 49, false, "TV", "[T] Temporal / [V] Vitalicia ", "[T] Temporal /[V] Vitalicia"},
    {42, 10, 51, true, "", "[+] Calculadora ", ""},
};
constexpr ItemPart kRightOfUse[] = {
    {1, 1, 2, false, " UDO", "", kRightLink},
    {2, 20, 4},
    {22, 25, 25},
    {47, 10, 51, true, "", "[+] Calculadora ", ""},
};

// LayoutOf searches these entries by id, so their order matters only for the fallback.
constexpr ItemLayout kLayouts[] = {
    {ItemLayoutId::kUrban, kUrban, kOwnershipHelp},
    {ItemLayoutId::kRural, kRural, kOwnershipHelp},
    {ItemLayoutId::kBusinessAsset, kBusinessAsset, ""},
    {ItemLayoutId::kBusinessProperty, kBusinessProperty, ""},
    {ItemLayoutId::kAccount, kAccount, ""},
    {ItemLayoutId::kDescription, kDescription, ""},
    {ItemLayoutId::kAnnuity, kAnnuity, ""},
    {ItemLayoutId::kRightOfUse, kRightOfUse, kRightHelp},
};

using L = ItemLayoutId;
constexpr std::string_view kDesc = "DESCRIPCION";

// From row D on the shown and stored keys differ, for example shown "D " is stored "C3" and shown
// "H1" is stored "F6". Each key appears in one row, so the first match a lookup finds is the only
// one.
constexpr WealthClass kClasses[] = {
    {"A ", "A ", "A.- BIENES INMUEBLES DE NATURALEZA URBANA", "01", "", L::kUrban, "a "},
    {"B ", "B ", "B.- BIENES INMUEBLES DE NATURALEZA RUSTICA", "02", "", L::kRural, "b "},
    {"C1", "C1", "C1.- BIENES AFECTOS ACTIV. EMPRES. PROFES. NO EXENTOS", "A ", "",
     L::kBusinessAsset, "c1"},
    {"C2", "C2", "C2.- INMUEBLES AFECTOS ACTIV. EMPRES. PROFES. NO EXENTOS", "B ", "",
     L::kBusinessProperty, "c "},
    {"D ", "C3", "D.- BIENES AFECTOS ACTIV. EMPRES. PROFES. EXENTOS", "04", "",
     L::kBusinessProperty, "c "},
    {"E ", "D ", "E.- CUENTAS CORRIENTES, AHORRO Y PLAZO", "05", "", L::kAccount, "d "},
    {"F1", "E1", "F1.- DEUDA PUBLICA,OBLIGA.,BONOS Y TITULOS NEGOCIABLES", "06", kDesc,
     L::kDescription, "e "},
    {"F2", "E2", "F2.- CERTIF.DEPOSITO,PAGARES Y TITULOS NO NEGOCIABLES", "07", kDesc,
     L::kDescription, "e "},
    {"G1", "F1", "G1.- PARTICIP. EN SOCIEDADES Y FONDOS INVERS. NEGOCIABLES", "08", kDesc,
     L::kDescription, "e "},
    {"G2", "F2", "G2.- PARTICIPACIONES EN OTRAS ENTIDADES NEGOCIABLES", "09", kDesc,
     L::kDescription, "e "},
    {"G3", "F3", "G3.- PARTICIP. SOCIEDADES Y FONDOS INVERS. NO NEGOCIABLES", "10", kDesc,
     L::kDescription, "e "},
    {"G4", "F4", "G4.- PARTICIPACIONES EN OTRAS ENTIDADES NO NEGOCIABLES", "11", kDesc,
     L::kDescription, "e "},
    {"H1", "F6", "H1.- PARTICIP. EN OTRAS ENTIDADES NEGOCIABLES EXENTAS", "12", kDesc,
     L::kDescription, "e "},
    {"H2", "F5", "H2.- PARTICIP. EN OTRAS ENTIDADES NO NEGOCIABLES EXENTAS", "13", kDesc,
     L::kDescription, "e "},
    {"I ", "G ", "I.- SEGUROS DE VIDA", "14", "ENTIDAD ASEGURADORA", L::kDescription, "e "},
    {"J ", "H ", "J.- RENTAS TEMPORALES O VITALICIAS", "15", "ENTIDAD PAGADORA", L::kAnnuity, "h "},
    {"K ", "I ", "K.- JOYAS,PIELES,VEHICULOS,EMBARCACIONES Y AERONAVES", "16", kDesc,
     L::kDescription, "e "},
    {"L ", "J ", "L.- OBJETOS DE ARTE Y ANTIGÜEDADES", "17", kDesc, L::kDescription, "e "},
    {"M ", "K ", "M.- DERECHOS REALES DE USO Y DISFRUTE", "18", "", L::kRightOfUse, "k "},
    {"N ", "L ", "N.- CONCESIONES ADMINISTRATIVAS", "19", kDesc, L::kDescription, "e "},
    {"O ", "M ", "O.- DERECHOS DE PROPIEDAD INTELECTUAL E INDUSTRIAL", "20", kDesc, L::kDescription,
     "e "},
    {"P ", "N ", "P.- OPCIONES CONTRACTUALES", "21", kDesc, L::kDescription, "e "},
    {"Q ", "O ", "Q.- DEMAS BIENES Y DERECHOS", "22", kDesc, L::kDescription, "e "},
    {"DE", "DE", "DE.- DEUDAS", "24", kDesc, L::kDescription, "e "},
};

// Cuts the key to two characters and pads it with blanks: "A" gives "A ", "C12" gives "C1" and ""
// gives two blanks.
std::string Two(std::string_view key) {
  std::string k(key.substr(0, std::min<std::size_t>(key.size(), 2)));
  k.resize(2, ' ');
  return k;
}

}  // namespace

std::span<const WealthClass> WealthClasses() { return kClasses; }

const ItemLayout& LayoutOf(ItemLayoutId id) {
  for (const ItemLayout& l : kLayouts)
    if (l.id == id) return l;
  // An id with no entry falls back to the entry at the position given by the numeric value of
  // kDescription.
  return kLayouts[static_cast<int>(ItemLayoutId::kDescription)];
}

// Returns a pointer into the static table, or nullptr when no row matches; "D" gives the row whose
// stored key is "C3".
const WealthClass* ClassByShown(std::string_view shown) {
  const std::string k = Two(shown);
  for (const WealthClass& c : kClasses)
    if (c.shown == k) return &c;
  return nullptr;
}

const WealthClass* ClassByStored(std::string_view stored) {
  const std::string k = Two(stored);
  for (const WealthClass& c : kClasses)
    if (c.stored == k) return &c;
  return nullptr;
}

// An unknown key comes back unchanged and unpadded: "D" gives "C3", while "Z" stays "Z".
std::string F_ADAPPA(std::string_view shown) {
  const WealthClass* c = ClassByShown(shown);
  return c != nullptr ? std::string(c->stored) : std::string(shown);
}

std::string F_DEVUPA(std::string_view stored) {
  const WealthClass* c = ClassByStored(stored);
  return c != nullptr ? std::string(c->shown) : std::string(stored);
}

// Selector '1' gives the title, '2' the heading and '3' the form number. An unknown stored key or
// selector gives an empty string.
std::string F_TITULPAT(std::string_view stored, char what) {
  const WealthClass* c = ClassByStored(stored);
  if (c == nullptr) return "";
  switch (what) {
    case '1':
      return std::string(c->title);
    case '2':
      return std::string(c->heading);
    case '3':
      return std::string(c->form_number);
    default:
      return "";
  }
}

// An unknown key gets "e ", the same texts code as the description-layout rows.
std::string_view ClassTextsCode(std::string_view stored) {
  const WealthClass* c = ClassByStored(stored);
  return c != nullptr ? c->texts : std::string_view("e ");
}

// Each part is exactly its length, blank-padded where the text was short, and parts come in layout
// order.
std::vector<std::string> CutItem(const ItemLayout& layout, std::string_view text) {
  std::string t(text);
  t.resize(kTextLength, ' ');
  std::vector<std::string> parts;
  for (const ItemPart& p : layout.parts)
    parts.push_back(
        t.substr(static_cast<std::size_t>(p.from - 1), static_cast<std::size_t>(p.length)));
  return parts;
}

// Parts are written over a copy of `text`, so positions outside every part keep their characters.
// A missing part becomes blanks and a longer one is cut to its length.
std::string JoinItem(const ItemLayout& layout, const std::vector<std::string>& parts,
                     std::string_view text) {
  std::string t(text);
  t.resize(kTextLength, ' ');
  for (std::size_t i = 0; i < layout.parts.size(); ++i) {
    const ItemPart& p = layout.parts[i];
    std::string v = i < parts.size() ? parts[i] : "";
    v.resize(static_cast<std::size_t>(p.length), ' ');
    t.replace(static_cast<std::size_t>(p.from - 1), v.size(), v);
  }
  return t;
}

// A zero amount gives an all-blank field. A figure too wide for the field becomes all nines:
// 123456 in width 5 gives "99999", while -1234 fits as "-1234".
std::string ItemAmountText(double amount, int width) {
  const double whole = RoundTo(amount, 0);
  if (whole == 0) return std::string(static_cast<std::size_t>(width), ' ');
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*.0f", width, whole);
  std::string s(buf);
  if (s.size() > static_cast<std::size_t>(width))
    s = std::string(static_cast<std::size_t>(width), '9');
  return s;
}

// Surrounding blanks are trimmed before parsing. Any other leftover text makes the whole field
// read as 0: "  12 " gives 12, but "12a" gives 0.
double ItemAmount(std::string_view positions) {
  std::string s(positions);
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return 0;
  s = s.substr(a, s.find_last_not_of(' ') - a + 1);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  return end != nullptr && *end == '\0' ? v : 0;
}

// Only the first character is tested, with an empty value taken as a blank. So " PNM" accepts ""
// and also "PX".
bool ItemPartAccepts(const ItemPart& part, std::string_view value) {
  if (part.accepted.empty()) return true;
  const char c = value.empty() ? ' ' : value.front();
  return part.accepted.find(c) != std::string_view::npos;
}

}  // namespace libratex::tax
