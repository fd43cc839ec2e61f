#include "entry/cover_form.h"

#include "console/form.h"
#include "console/helpers.h"

namespace libratex::entry::cover {

using console::Ui;

bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

void ShowGroup(Ui& ui, const Group& group) {
  for (const console::FieldDecl& d : group)
    console::ShowField(ui, console::Field{d.row, d.col, d.var, d.picture, {}, {}});
}

bool EditGroup(Ui& ui, const Group& group, std::string_view routine,
               const std::function<bool()>& lead_blank) {
  ui.SetKey(console::key::kEsc, console::EscapeAction());
  std::vector<console::Field> fields;
  for (const console::FieldDecl& d : group) {
    console::Field f{d.row, d.col, d.var, d.picture, {}, {}};
    f.pre = [&d, &lead_blank](Ui& u) {
      console::F_WHEN(u, d.help, d.text);
      if (lead_blank && lead_blank()) {
        u.SetKey(console::key::kPgDn, console::SetMenuAction());
        u.SetKey(console::key::kPgUp, console::SetMenuAction());
      } else {
        u.ReleaseKey(console::key::kPgDn);
        u.ReleaseKey(console::key::kPgUp);
      }
      return !d.when || d.when(u);
    };
    f.valid = [&d](Ui& u) {
      if (d.valid && !d.valid(u)) return false;
      console::F_NADA(u, d.text);
      return true;
    };
    fields.push_back(std::move(f));
  }
  for (const console::Field& f : fields) console::ShowField(ui, f);
  console::Read(ui, fields, routine);
  for (console::Key k : {console::Key{'+'}, console::Key{'-'}, console::Key{'.'},
                         console::key::kPgDn, console::key::kPgUp})
    ui.ReleaseKey(k);
  return ui.MPASA != "+";
}

console::Check OneOf(const std::string& value, std::string_view set) {
  return [&value, set](Ui& u) {
    const char c = value.empty() ? ' ' : value[0];
    if (set.find(c) != std::string_view::npos) return true;
    u.Warn();
    return false;
  };
}

console::Check NotEmpty(const std::string& value) {
  return [&value](Ui& u) {
    if (!Blank(value)) return true;
    u.Warn();
    return false;
  };
}

}  // namespace libratex::entry::cover
