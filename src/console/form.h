// The form editor: fields bound to the caller's variables, edited in order.
//
// A field does not own its value: it binds to a variable of the screen (a
// std::string, a double, an int, a date text, or one element of a
// std::vector by index) and writes it back when the cursor leaves the
// field.  Text variables hold CP850; dates are dBASE date texts "YYYYMMDD"
// (eight blanks when empty).
//
// Keys while a field is edited: characters are typed through the picture;
// Left/Right/Home/End move in the field, Backspace/Del delete, Ins toggles
// insert mode, Ctrl-Y blanks the field; Enter, Down and Tab go to the next
// field, Up to the previous; PgDn and PgUp end the form.  Esc does nothing
// by itself.  A bound hot key runs its action instead of its meaning.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/picture.h"
#include "console/ui.h"

namespace libratex::console {

// A condition run when the cursor enters (pre-edit) or leaves (validation)
// a field.
using Check = std::function<bool(Ui&)>;

// The variable a field edits, with the name it is known by.
class Binding {
 public:
  Binding(std::string& var, std::string name);
  Binding(double& var, std::string name);
  Binding(int& var, std::string name);
  // Element `index` (0-based) of a list; the name shown is name[index].
  // The index is checked on every access: a list shorter than the binding
  // is a bug and throws std::out_of_range.
  Binding(std::vector<std::string>& list, std::size_t index, std::string name);
  Binding(std::vector<double>& list, std::size_t index, std::string name);
  Binding(std::vector<int>& list, std::size_t index, std::string name);
  // A date text "YYYYMMDD".
  static Binding Date(std::string& yyyymmdd, std::string name);
  static Binding Date(std::vector<std::string>& list, std::size_t index, std::string name);
  // Any other storage: the getter/setter pair reads and writes the value as
  // text (kText, kDate) or through the number functions (kNumber).
  static Binding Custom(ValueKind kind, std::string name, std::function<std::string()> get_text,
                        std::function<void(std::string_view)> set_text,
                        std::function<double()> get_number = {},
                        std::function<void(double)> set_number = {});

  ValueKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  // Text or date variables.
  std::string Text() const { return get_text_(); }
  void SetText(std::string_view v) const { set_text_(v); }
  // Number variables (int variables round half away from zero).
  double Number() const { return get_number_(); }
  void SetNumber(double v) const { set_number_(v); }

 private:
  Binding() = default;
  ValueKind kind_ = ValueKind::kText;
  std::string name_;
  std::function<std::string()> get_text_;
  std::function<void(std::string_view)> set_text_;
  std::function<double()> get_number_;
  std::function<void(double)> set_number_;
};

// Binds a plain variable under its own name: LIBRATEX_VAR(MDECLANOM).
#define LIBRATEX_VAR(v) ::libratex::console::Binding((v), #v)

// One field of a form.
struct Field {
  int row = 0;
  int col = 0;
  Binding var;
  std::string picture;  // see picture.h; "" shows the value as it is
  Check pre;            // empty: always entered; false skips the field
  Check valid;          // empty: always accepted; false keeps the cursor
};

// The field under the cursor while a form is edited (Ui::Active()).
class ActiveField {
 public:
  ValueKind kind() const;
  const std::string& name() const;
  // The value as it stands on the screen, typed but not yet stored.
  std::string Text() const;
  double Number() const;
  // Stores a value into the variable and shows it in the field.
  void SetText(std::string_view v);
  void SetNumber(double v);

  // Made by the editor for the form it reads.
  explicit ActiveField(ReadState* state) : state_(state) {}

 private:
  ReadState* state_;
};

// Shows a field's current value through its picture in the colour of the
// fields not being edited.
void ShowField(Ui& ui, const Field& field);

// Edits `fields` in order until the form ends (see the top of this file).
// `routine` is the name passed to hot-key actions.  Returns whether any
// variable was changed.
bool Read(Ui& ui, std::vector<Field>& fields, std::string_view routine = "");

// Edits the fields declared with F_GET and forgets them.
bool ReadGets(Ui& ui, std::string_view routine = "");
// Forgets the fields declared with F_GET without editing them.
void ClearGets(Ui& ui);

}  // namespace libratex::console
