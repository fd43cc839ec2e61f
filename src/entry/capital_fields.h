// What the capital-income screens share: the amounts they show, the checks
// of their typed figures and the frame of their windows of further data.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/money.h"
#include "base/text.h"
#include "console/cp850.h"
#include "console/fields.h"
#include "console/picture.h"
#include "entry/elements.h"
#include "tax/sections.h"

namespace libratex::entry::capital {

inline std::string Shown(double v, std::string_view picture = tax::picture::kAmount) {
  return console::Picture(picture, console::ValueKind::kNumber).FormatNumber(v);
}

// An amount that cannot be below zero (a withholding, an expense, a value).
inline console::FieldRule NotNegative() {
  return [](const console::Binding& b) {
    return b.Number() < 0 ? console::Cp850("No se admiten importes negativos") : std::string();
  };
}

// A whole number or percentage from `low` to `high`; `what` names it in the
// refusal.
inline console::FieldRule Within(int low, int high, std::string what) {
  return [low, high, what = console::Cp850(what)](const console::Binding& b) {
    const double v = b.Number();
    if (v >= low && v <= high) return std::string();
    return what + ": " + std::to_string(low) + " a " + std::to_string(high);
  };
}

// A text part's own check, and then a refusal of any value wider than the
// part keeps (a tax number rewritten with its letter, an identity typed in
// a wider field): the store would cut it silently otherwise.
inline console::FieldRule FitsPart(console::FieldRule check, std::size_t width) {
  return [check = std::move(check), width](const console::Binding& b) {
    std::string reason = check ? check(b) : std::string();
    if (!reason.empty()) return reason;
    const std::string v(TrimRight(b.Text()));
    if (v.size() <= width) return std::string();
    return console::Cp850("Demasiado largo: como máximo ") + std::to_string(width) +
           console::Cp850(" caracteres");
  };
}

// A column of the element typed in a window (not a field of the screen).
inline console::FieldDecl WindowColumn(Element& e, int row, int col, int k,
                                       std::string picture = std::string(tax::picture::kAmount),
                                       console::FieldRule rule = NotNegative()) {
  console::Binding b(e.A_ELEMENTO, static_cast<std::size_t>(k - 1), "A_ELEMENTO");
  console::FieldDecl d{row, col, b, std::move(picture), console::kHelpAmount, ""};
  if (rule) d.valid = console::Checked(b, std::move(rule));
  return d;
}

// Edits `group` in a window already open, then closes it.  Esc there only
// closes the window: the element stays in its editing pass.  False when Esc
// was pressed.
inline bool EditWindow(console::Ui& ui, console::Group& group, std::string_view routine,
                       const std::function<bool(console::Ui&)>& recompute = {}) {
  const bool edited = console::EditGroup(ui, group, routine, recompute);
  ui.MPASA = console::Pass::kEdit;
  console::F_CIERCUAD(ui);
  return edited;
}

}  // namespace libratex::entry::capital
