// Screens declared as values.  A screen over the data type D (the working
// copy a screen edits) is a ScreenOf<D>: groups of fields, each built by a
// named factory, bound to D's members by member pointer.  The declaration
// holds no reference to any variable, so it can be a static constant that
// tests walk field by field; RunScreen binds it to one D and runs the
// screen cycle of fields.h on it.
//
//   Code(11, 57, V(&Cover::MDECLADIS, "MDECLADIS"),
//        {.help = kHelpText, .text = kDisability, .check = OneOf(" 1234")})
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/fields.h"
#include "console/helpers.h"

namespace libratex::console {

// A field's own check: "" accepts, anything else is the reason for the
// refusal (CP850), shown on row 23.  It may correct the value (the
// tax-number check writes the control letter).
using FieldRule = std::function<std::string(const Binding& value)>;

// A check that also reads the rest of the screen's data.
template <class D>
using DataRule = std::function<std::string(D& data, const Binding& value)>;

// A FieldRule as a form validation: false, with the warning and the reason
// on row 23, when refused.
inline Check Checked(Binding value, FieldRule rule) {
  return [value = std::move(value), rule = std::move(rule)](Ui& ui) {
    const std::string reason = rule(value);
    return reason.empty() || Refuse(ui, reason);
  };
}

// Which variable of D a field edits, under the name hot keys see.
template <class D>
struct Var {
  std::function<Binding(D&)> bind;
};

template <class D>
Var<D> V(std::string D::*member, const char* name) {
  return {[member, name](D& d) { return Binding(d.*member, name); }};
}
template <class D>
Var<D> V(int D::*member, const char* name) {
  return {[member, name](D& d) { return Binding(d.*member, name); }};
}
template <class D>
Var<D> V(double D::*member, const char* name) {
  return {[member, name](D& d) { return Binding(d.*member, name); }};
}
// Element `index` (0-based) of a list member.
template <class D, class T>
Var<D> V(std::vector<T> D::*list, std::size_t index, const char* name) {
  return {[list, index, name](D& d) { return Binding(d.*list, index, name); }};
}
// A date text "YYYYMMDD".
template <class D>
Var<D> DateVar(std::string D::*member, const char* name) {
  return {[member, name](D& d) { return Binding::Date(d.*member, name); }};
}
template <class D>
Var<D> DateVar(std::vector<std::string> D::*list, std::size_t index, const char* name) {
  return {[list, index, name](D& d) { return Binding::Date(d.*list, index, name); }};
}

template <class D>
struct FieldOptions {
  bool calculator = false;  // an amount: help kind 4, "+" opens the calculator
  int help = kHelpNone;     // F_WHEN kind (when not an amount)
  std::string text;         // F_WHEN text (CP850)
  // The text when it depends on the data (it is read when the screen
  // starts).
  std::function<std::string(const D&)> text_of;
  std::function<void(Ui&)> window;  // help window while the field is edited
  // Hot keys of the field alone (see FieldDecl::keys), acting on the data.
  std::vector<std::pair<Key, std::function<void(Ui&, D&)>>> keys;
  // A window of further data once the value is accepted (FieldDecl::accepted).
  std::function<void(Ui&, D&)> accepted;
  Check when;  // extra pre-edit after the help line (hot keys)
  FieldRule check;
  DataRule<D> rule;  // runs after `check` accepted
  // Blank once accepted: F_NULO blanks the rest of the row from the next
  // field on and ends the group (the leading field of an optional line).
  bool ends_line = false;
};

template <class D>
struct FieldOf {
  int row = 0;
  int col = 0;
  Var<D> var;
  std::string picture;
  FieldOptions<D> options;
};

// A text of `width` capitals.
template <class D>
FieldOf<D> Text(int row, int col, Var<D> var, int width, FieldOptions<D> options = {}) {
  return {row, col, std::move(var), std::string(static_cast<std::size_t>(width), '!'),
          std::move(options)};
}
// A one-character code: digit, blank or sign.
template <class D>
FieldOf<D> Code(int row, int col, Var<D> var, FieldOptions<D> options = {}) {
  return {row, col, std::move(var), "#", std::move(options)};
}
// Any other picture ("99999", "!", "9").
template <class D>
FieldOf<D> Pictured(int row, int col, Var<D> var, std::string picture,
                    FieldOptions<D> options = {}) {
  return {row, col, std::move(var), std::move(picture), std::move(options)};
}
template <class D>
FieldOf<D> DateField(int row, int col, Var<D> var, FieldOptions<D> options = {}) {
  return {row, col, std::move(var), "", std::move(options)};
}
template <class D>
FieldOf<D> Amount(int row, int col, Var<D> var, std::string picture,
                  FieldOptions<D> options = {.calculator = true}) {
  return {row, col, std::move(var), std::move(picture), std::move(options)};
}

template <class D>
struct GroupOf {
  std::vector<FieldOf<D>> fields;
  bool honours_skip = true;
  int block = 0;  // see Group::block
  bool required = false;
  std::function<bool(const D&)> blank;   // empty: the leading field is blank
  std::function<bool(const D&)> active;  // empty: always on the screen
  // See Group::after; false when Esc ended the screen inside it.
  std::function<bool(Ui&, D&, GroupEdit)> after;
};

template <class D>
struct ScreenOf {
  std::string routine;
  std::vector<GroupOf<D>> groups;
  std::function<bool(Ui&, D&)> recompute;
  std::function<std::string(const D&)> missing;  // see ScreenForm::missing
};

// The screen bound to `data`: the form RunScreen edits.  `screen` and
// `data` must outlive it.
template <class D>
ScreenForm Bind(const ScreenOf<D>& screen, D& data) {
  ScreenForm form;
  form.routine = screen.routine;
  if (screen.recompute)
    form.recompute = [&screen, &data](Ui& ui) { return screen.recompute(ui, data); };
  if (screen.missing) form.missing = [&screen, &data](Ui&) { return screen.missing(data); };
  for (const GroupOf<D>& g : screen.groups) {
    Group group;
    group.honours_skip = g.honours_skip;
    group.block = g.block;
    group.required = g.required;
    if (g.blank) group.blank = [&g, &data](Ui&) { return g.blank(data); };
    if (g.active) group.active = [&g, &data](Ui&) { return g.active(data); };
    if (g.after)
      group.after = [&g, &data](Ui& ui, GroupEdit how) { return g.after(ui, data, how); };
    for (std::size_t i = 0; i < g.fields.size(); ++i) {
      const FieldOf<D>& f = g.fields[i];
      const FieldOptions<D>& o = f.options;
      Binding value = f.var.bind(data);
      const int rest = i + 1 < g.fields.size() ? g.fields[i + 1].col : -1;
      FieldDecl decl{f.row,
                     f.col,
                     value,
                     f.picture,
                     o.calculator ? kHelpAmount : o.help,
                     o.text_of ? o.text_of(data) : o.text};
      decl.window = o.window;
      for (const auto& [k, action] : o.keys)
        decl.keys.emplace_back(k, [&action, &data](Ui& ui, std::string_view, int,
                                                   std::string_view) { action(ui, data); });
      if (o.accepted) decl.accepted = [&o, &data](Ui& ui) { o.accepted(ui, data); };
      decl.when = o.when;
      if (o.check || o.rule || o.ends_line)
        decl.valid = [&o, &data, value, row = f.row, rest](Ui& ui) {
          const std::string before = value.kind() == ValueKind::kNumber ? "" : value.Text();
          std::string reason = o.check ? o.check(value) : "";
          if (reason.empty() && o.rule) reason = o.rule(data, value);
          // A value corrected in place (the tax number's letter) speaks for
          // itself: the help line stays.
          const bool corrected = value.kind() != ValueKind::kNumber && value.Text() != before;
          if (!reason.empty()) return Refuse(ui, corrected ? "" : reason);
          if (o.ends_line && rest >= 0) {
            if (value.kind() == ValueKind::kNumber)
              return F_NULO(ui, value.Number(), row, rest, row, 78);
            return F_NULO(ui, value.Text(), row, rest, row, 78);
          }
          return true;
        };
      group.fields.push_back(std::move(decl));
    }
    form.groups.push_back(std::move(group));
  }
  return form;
}

// Runs the screen cycle of `screen` over `data` (see RunScreen in fields.h).
template <class D>
ScreenOutcome RunScreen(Ui& ui, const ScreenOf<D>& screen, D& data, Pass start,
                        const StoreStep& store = {}) {
  const ScreenForm form = Bind(screen, data);
  return RunScreen(ui, form, start, store);
}

}  // namespace libratex::console
