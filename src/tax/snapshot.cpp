#include "tax/snapshot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace libratex::tax {

int ListaRecord::AddText(std::string name, std::string value, char type) {
  fields_.push_back(ListaField{std::move(name), type, std::move(value), 0});
  return static_cast<int>(fields_.size());
}

int ListaRecord::AddNumber(std::string name, double value) {
  fields_.push_back(ListaField{std::move(name), 'N', std::string(), value});
  return static_cast<int>(fields_.size());
}

int ListaRecord::AddDate(std::string name, const Date& d) {
  return AddText(std::move(name), DbfDateText(d), 'D');
}

void ListaRecord::SetText(std::string_view name, std::string value) {
  for (ListaField& f : fields_) {
    if (f.name == name) {
      f.text = std::move(value);
      return;
    }
  }
  AddText(std::string(name), std::move(value));
}

void ListaRecord::SetNumber(std::string_view name, double value) {
  for (ListaField& f : fields_) {
    if (f.name == name) {
      f.number = value;
      return;
    }
  }
  AddNumber(std::string(name), value);
}

const ListaField* ListaRecord::Find(std::string_view name) const {
  if (name.empty()) {
    for (const ListaField& f : fields_)
      if (f.name.empty()) return &f;
    return nullptr;
  }
  // A record has a few hundred fields, read by name for every box, and the
  // records of a table share its layout: a name is looked for first where it
  // was last found (in any record), and the whole record is searched only
  // when it is not there.  The hint is checked against the name, so a record
  // of another layout is answered as well, only slower.
  struct Hint {
    uint32_t hash = 0;
    uint32_t position = 0;  // 1-based; 0: none
  };
  thread_local std::array<Hint, 512> hints{};
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  Hint& hint = hints[hash % hints.size()];
  if (hint.hash == hash && hint.position != 0 && hint.position <= fields_.size()) {
    const ListaField& f = fields_[hint.position - 1];
    if (f.name == name) return &f;
  }
  const char first = name[0];
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const ListaField& f = fields_[i];
    if (f.name.size() == name.size() && f.name[0] == first && f.name == name) {
      hint = {hash, static_cast<uint32_t>(i + 1)};
      return &f;
    }
  }
  return nullptr;
}

const ListaField* ListaRecord::At(int position) const {
  if (position < 1 || position > static_cast<int>(fields_.size())) return nullptr;
  return &fields_[static_cast<std::size_t>(position - 1)];
}

std::string ListaRecord::Text(std::string_view name) const {
  const ListaField* f = Find(name);
  return f ? f->text : std::string();
}

double ListaRecord::Number(std::string_view name) const {
  const ListaField* f = Find(name);
  return (f && f->type == 'N') ? f->number : 0.0;
}

Date ListaRecord::DateOf(std::string_view name) const {
  const ListaField* f = Find(name);
  return f ? ParseDbfDate(f->text) : Date{};
}

char ListaRecord::Char(std::string_view name) const {
  const ListaField* f = Find(name);
  return (f && !f->text.empty()) ? f->text[0] : ' ';
}

std::string ListaRecord::TextAt(int position) const {
  const ListaField* f = At(position);
  return f ? f->text : std::string();
}

double ListaRecord::NumberAt(int position) const {
  const ListaField* f = At(position);
  return (f && f->type == 'N') ? f->number : 0.0;
}

const ListaRecord* FamilySnapshot::FamilyRecord() const { return Declarant(0); }

const ListaRecord* FamilySnapshot::Declarant(int d) const {
  for (const ListaRecord& r : lista) {
    if (r.DECLANUM() == d) return &r;
  }
  return nullptr;
}

ListaRecord* FamilySnapshot::MutableDeclarant(int d) {
  for (ListaRecord& r : lista) {
    if (r.DECLANUM() == d) return &r;
  }
  return nullptr;
}

namespace {
bool IndexLess(const ElementRecord& a, const ElementRecord& b) {
  if (a.RENTANUM != b.RENTANUM) return a.RENTANUM < b.RENTANUM;
  if (a.DECLANUM != b.DECLANUM) return a.DECLANUM < b.DECLANUM;
  return a.APARTADO < b.APARTADO;
}
}  // namespace

void FamilySnapshot::SortElements() {
  // Section codes are two characters in the table; a code handed in as "A"
  // must find the same section as "A ".
  for (ElementRecord& e : elements) e.APARTADO.resize(2, ' ');
  std::stable_sort(elements.begin(), elements.end(), IndexLess);
}

std::pair<std::size_t, std::size_t> FamilySnapshot::DeclarantRange(int d) const {
  auto lo = std::partition_point(elements.begin(), elements.end(), [&](const ElementRecord& e) {
    return e.RENTANUM < RENTANUM || (e.RENTANUM == RENTANUM && e.DECLANUM < d);
  });
  auto hi = std::partition_point(lo, elements.end(), [&](const ElementRecord& e) {
    return e.RENTANUM == RENTANUM && e.DECLANUM == d;
  });
  return {static_cast<std::size_t>(lo - elements.begin()),
          static_cast<std::size_t>(hi - elements.begin())};
}

std::string FamilySnapshot::DeriveMenuDecla() const {
  std::string s;
  const ListaRecord* fam = FamilyRecord();
  s = (fam && fam->Char("CONYUCLA") == '+') ? "012" : "1";
  // A child files when the family record says so; a declarant record left
  // behind for a child who no longer files is not part of the family's
  // returns, as the family selection shows them.
  for (int n = 1; n <= 6; ++n) {
    if (fam && fam->Char("HIJO" + std::to_string(n) + "CLA") == '+')
      s.push_back(static_cast<char>('0' + n + 2));
  }
  return s;
}

std::string FamilySnapshot::MenuVal() const {
  if (!MMENUDECLA.empty() && MMENUDECLA[0] == '0') return MMENUDECLA.substr(1);
  return MMENUDECLA;
}

}  // namespace libratex::tax
