/*
 * Runs a form editor. Read walks a list of fields: it calls each field's pre-edit check, loads the
 * bound value into a text buffer through the field's picture, and hands keystrokes to EditField
 * until a key leaves the field. On leaving, Assign parses the buffer back into the variable, the
 * validation check runs, and the field is redrawn unselected. Read pushes its ReadState onto the
 * Ui's stack, so hot-key actions reach the form through Ui::Active and the ActiveField handle and
 * can stop it with Ui::EndRead. Binding turns each kind of caller variable into getter and setter
 * closures that refer to the caller's storage.
 */
#include "console/form.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

#include "console/cp850.h"
#include "console/helpers.h"

namespace libratex::console {

// The editing state of one form being read; Ui keeps a stack of them so
// that a hot-key action (the calculator) can read a form of its own.
struct ReadState {
  // Points at the caller's vector; it is valid only while Read runs, since Read owns this state on
  // its stack.
  std::vector<Field>* fields = nullptr;
  std::string routine;
  // The field being entered; hot-key actions receive it plus one.
  int index = 0;
  // Empty between fields until Load fills it; ActiveField falls back to the bound variable while
  // it is empty.
  std::optional<Picture> pic;
  std::string buffer;     // what the field shows while it is edited
  int pos = 0;            // cursor position in the field
  bool in_field = false;  // the buffer is live (between entering and leaving)
  bool typed = false;     // something was typed since the buffer was loaded
  // Set on entering a number field and by ActiveField::SetNumber. The first accepted character,
  // ".", Backspace or Del then blanks the editable cells first, so typing replaces the old number
  // instead of joining it.
  bool clear_on_key = false;
  bool insert = false;
  // Set by Ui::EndRead; EditField and Read stop once the running action or check returns.
  bool end = false;
  // Read with end: whether the typed buffer is still stored into the variable before the form
  // ends.
  bool keep_typed = false;
  // Sticky: set by any Assign or ActiveField setter that altered a variable, and returned by Read.
  bool changed = false;
  ActiveField handle{nullptr};
};

namespace {

int TextWidth(const Field& f) {
  // Only text variables give the picture a width, taken from their current length; other kinds
  // pass 0.
  return f.var.kind() == ValueKind::kText ? static_cast<int>(f.var.Text().size()) : 0;
}

Picture PictureOf(const Ui& ui, const Field& f) {
  return Picture(f.picture, f.var.kind(), TextWidth(f), ui.config().four_digit_years);
}

std::string Shown(const Picture& pic, const Binding& var) {
  switch (pic.kind()) {
    case ValueKind::kNumber:
      return pic.FormatNumber(var.Number());
    case ValueKind::kDate:
      return pic.FormatDate(var.Text());
    case ValueKind::kText:
      break;
  }
  return pic.FormatText(var.Text());
}

// Returns 0 when no cell is editable, so the cursor still starts on the first cell.
int FirstEditable(const Picture& pic) {
  for (int i = 0; i < pic.width(); ++i)
    if (pic.Editable(i)) return i;
  return 0;
}

// Returns width() when no editable cell follows; callers treat pos == width as a full field.
int NextEditable(const Picture& pic, int from) {
  for (int i = from + 1; i < pic.width(); ++i)
    if (pic.Editable(i)) return i;
  return pic.width();
}

// Returns -1 when none precedes; callers check p >= 0 before moving.
int PrevEditable(const Picture& pic, int from) {
  for (int i = from - 1; i >= 0; --i)
    if (pic.Editable(i)) return i;
  return -1;
}

// Stores the typed value into the variable; true when it changed.
bool Assign(ReadState& st, const Field& f) {
  // With nothing typed since Load or a setter, the buffer still shows the stored value, so it is
  // not parsed again.
  if (!st.typed || !st.pic) return false;
  const Picture& pic = *st.pic;
  bool changed = false;
  switch (pic.kind()) {
    case ValueKind::kNumber: {
      const double v = pic.ParseNumber(st.buffer);
      changed = v != f.var.Number();
      if (changed) f.var.SetNumber(v);
      break;
    }
    case ValueKind::kDate: {
      // A date that does not parse leaves the variable as it was and counts as no change.
      const auto d = pic.ParseDate(st.buffer);
      if (d) {
        changed = *d != f.var.Text();
        if (changed) f.var.SetText(*d);
      }
      break;
    }
    case ValueKind::kText: {
      // A variable longer than its picture keeps the part the field does
      // not show.
      const std::string old = f.var.Text();
      std::string v = pic.ParseText(st.buffer);
      // Example: a 3-wide picture over "ABCDE" with "XYZ" typed gives "XYZDE" when ParseText
      // returns all three characters.
      if (old.size() > v.size()) v += old.substr(v.size());
      changed = v != old;
      if (changed) f.var.SetText(v);
      break;
    }
  }
  // A second Assign on the same buffer does nothing until something more is typed.
  st.typed = false;
  st.changed |= changed;
  return changed;
}

void Load(Ui& ui, ReadState& st, const Field& f) {
  st.pic.emplace(PictureOf(ui, f));
  st.buffer = Shown(*st.pic, f.var);
  st.typed = false;
}

void Draw(Ui& ui, const ReadState& st, const Field& f) {
  ui.SayAttr(f.row, f.col, st.buffer, ui.colours().enhanced);
  const int w = st.pic->width();
  // Clamps a cursor that ran past the end (a full field) to the last cell, and a negative one to
  // column 0.
  const int p = st.pos >= w ? w - 1 : st.pos;
  ui.SetCursor(f.row, f.col + (p < 0 ? 0 : p));
}

// Only editable cells are blanked; the mask's literal characters stay.
void ClearBuffer(ReadState& st) {
  for (int i = 0; i < st.pic->width(); ++i)
    if (st.pic->Editable(i)) st.buffer[i] = ' ';
}

// Removes the character at `at`, pulling the rest of the field left.
void DeleteAt(ReadState& st, int at) {
  const Picture& pic = *st.pic;
  // Numbers and dates keep their positions, so the cell is only blanked. Text shifts each
  // following editable character one editable cell left and blanks the last one.
  if (pic.kind() != ValueKind::kText) {
    st.buffer[at] = ' ';
    return;
  }
  int i = at;
  for (int j = NextEditable(pic, i); j < pic.width(); i = j, j = NextEditable(pic, j))
    st.buffer[i] = st.buffer[j];
  st.buffer[i] = ' ';
}

// Opens a gap at `at`, dropping the field's last character.
void InsertAt(ReadState& st, int at) {
  const Picture& pic = *st.pic;
  int last = -1;
  // Finds the last editable cell, counting `at` itself as the first candidate.
  for (int i = at; i < pic.width(); i = NextEditable(pic, i)) last = i;
  // Copies each cell from the editable cell before it, walking back to `at`; the last character is
  // lost, and `at` keeps its old character until the caller overwrites it.
  for (int i = last; i > at;) {
    const int p = PrevEditable(pic, i);
    st.buffer[i] = st.buffer[p];
    i = p;
  }
}

// "." in a number: the integer part typed so far goes to the right of the
// integer positions and the cursor to the decimals.
void AlignDecimals(ReadState& st) {
  const Picture& pic = *st.pic;
  const std::size_t dot = pic.mask().find('.');
  // Without a dot in the mask, or with no decimals, "." does nothing.
  if (dot == std::string::npos || pic.decimals() == 0) return;
  if (st.clear_on_key) ClearBuffer(st);
  st.clear_on_key = false;
  // Reformats the integer digits through a picture of the integer part alone, so "12 " before the
  // dot becomes " 12".
  const std::string head = st.buffer.substr(0, dot);
  const Picture int_pic(pic.mask().substr(0, dot), ValueKind::kNumber);
  std::string digits;
  bool neg = false;
  for (char c : head) {
    if (c >= '0' && c <= '9') digits += c;
    if (c == '-') neg = true;
  }
  if (int_pic.width() > 0) {
    double v = digits.empty() ? 0 : std::strtod(digits.c_str(), nullptr);
    std::string shown = int_pic.FormatNumber(neg ? -v : v);
    // A lone minus with no digits would format as plain 0, so it is kept as "-0" at the right and
    // the sign survives until digits follow.
    if (neg && v == 0) shown = std::string(shown.size() - 2, ' ') + "-0";
    st.buffer.replace(0, dot, shown);
  }
  st.pos = NextEditable(pic, static_cast<int>(dot));
  // Marks the field typed so the realigned buffer is parsed when the field is left.
  st.typed = true;
}

enum class Exit { kNext, kPrev, kEndForm, kEnded };

Exit EditField(Ui& ui, ReadState& st, Field& f) {
  const Picture& pic = *st.pic;
  // Every entry starts at the first editable cell; a number starts in replace mode.
  st.pos = FirstEditable(pic);
  st.clear_on_key = pic.kind() == ValueKind::kNumber;
  st.in_field = true;
  while (true) {
    Draw(ui, st, f);
    const Key k = ui.WaitKey();
    // Hot keys are checked before the built-in keys, so a bound key overrides its usual meaning.
    if (const HotKeyAction* bound = ui.KeyAction(k)) {
      const HotKeyAction action = *bound;  // the action may rebind its own key
      action(ui, st.routine, st.index + 1, f.var.name());
      // Unless the action called Ui::EndRead, the loop redraws the buffer, which the action may
      // have changed through ActiveField.
      if (st.end) {
        if (st.keep_typed) Assign(st, f);
        st.in_field = false;
        return Exit::kEnded;
      }
      continue;
    }
    switch (k) {
      case key::kEnter:
      case key::kDown:
      case key::kTab:
        return Exit::kNext;
      case key::kUp:
        return Exit::kPrev;
      case key::kPgDn:
      case key::kPgUp:
      case 23:  // Ctrl-W
        return Exit::kEndForm;
      case key::kLeft: {
        const int p = PrevEditable(pic, st.pos);
        if (p >= 0) st.pos = p;
        st.clear_on_key = false;
        continue;
      }
      case key::kRight:
        // Moves only while another editable cell follows, so Right never passes the last cell.
        if (st.pos < pic.width() && NextEditable(pic, st.pos) < pic.width())
          st.pos = NextEditable(pic, st.pos);
        st.clear_on_key = false;
        continue;
      case key::kHome:
        st.pos = FirstEditable(pic);
        st.clear_on_key = false;
        continue;
      case key::kEnd: {
        // Puts the cursor after the last non-blank editable cell. Example: editable cells 0..4
        // holding "AB   " give 2. When that position lies past the field, the cursor goes to the
        // last editable cell.
        int last = FirstEditable(pic);
        for (int i = 0; i < pic.width(); ++i)
          if (pic.Editable(i) && st.buffer[i] != ' ') last = NextEditable(pic, i);
        st.pos = last >= pic.width() ? PrevEditable(pic, pic.width()) : last;
        st.clear_on_key = false;
        continue;
      }
      case key::kIns:
        st.insert = !st.insert;
        continue;
      case key::kBackspace: {
        // A number not touched yet is erased whole: deleting one digit of
        // it and typing would join the new digits to the old ones.
        if (st.clear_on_key) {
          ClearBuffer(st);
          st.typed = true;
          st.clear_on_key = false;
          continue;
        }
        // From a full field (pos == width), Backspace removes the last editable character.
        const int p = PrevEditable(pic, st.pos > pic.width() ? pic.width() : st.pos);
        if (p >= 0) {
          DeleteAt(st, p);
          st.pos = p;
          st.typed = true;
        }
        st.clear_on_key = false;
        continue;
      }
      case key::kDel:
        if (st.clear_on_key) {
          ClearBuffer(st);
        } else if (st.pos < pic.width()) {
          DeleteAt(st, st.pos);
        }
        // Del marks the field typed even when nothing was removed.
        st.typed = true;
        st.clear_on_key = false;
        continue;
      case 25:  // Ctrl-Y blanks the rest of the field
        for (int i = st.pos; i < pic.width(); ++i)
          if (pic.Editable(i)) st.buffer[i] = ' ';
        st.typed = true;
        st.clear_on_key = false;
        continue;
      default:
        break;
    }
    // Only printable single-byte codes reach the picture; other keys are dropped.
    if (k < 32 || k > 255) continue;
    const auto c = static_cast<unsigned char>(k);
    // "." is handled before the full-field check, so it also works when the integer part is full.
    if (pic.kind() == ValueKind::kNumber && c == '.') {
      AlignDecimals(st);
      continue;
    }
    if (st.pos >= pic.width()) continue;  // full: further typing is ignored
    unsigned char put = 0;
    // Accepts decides whether c fits the mask cell at pos and gives, in put, the character to
    // store.
    if (!pic.Accepts(st.pos, c, &put)) continue;
    if (st.clear_on_key) ClearBuffer(st);
    st.clear_on_key = false;
    if (st.insert && pic.kind() == ValueKind::kText) InsertAt(st, st.pos);
    st.buffer[st.pos] = static_cast<char>(put);
    st.typed = true;
    st.pos = NextEditable(pic, st.pos);
    // When typing fills the field and ui.confirm() is false, the editor moves to the next field by
    // itself; otherwise the cursor waits at the end.
    if (st.pos >= pic.width() && !ui.confirm()) {
      Draw(ui, st, f);
      return Exit::kNext;
    }
  }
}

}  // namespace

// --- Binding ----------------------------------------------------------------

namespace {
// Rounds half away from zero: 2.5 gives 3, and -2.5 gives -3.
double RoundInt(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }
std::string Indexed(const std::string& name, std::size_t index) {
  return name + "[" + std::to_string(index) + "]";
}
}  // namespace

Binding::Binding(std::string& var, std::string name)
    : kind_(ValueKind::kText), name_(std::move(name)) {
  // The closures capture by reference, so the variable must outlive the Binding and every Field
  // holding it.
  get_text_ = [&var] { return var; };
  set_text_ = [&var](std::string_view v) { var = std::string(v); };
}

Binding::Binding(double& var, std::string name)
    : kind_(ValueKind::kNumber), name_(std::move(name)) {
  get_number_ = [&var] { return var; };
  set_number_ = [&var](double v) { var = v; };
}

Binding::Binding(int& var, std::string name) : kind_(ValueKind::kNumber), name_(std::move(name)) {
  get_number_ = [&var] { return static_cast<double>(var); };
  // Stores the rounded value: typing 3.6 stores 4, which Assign compares against the next time.
  set_number_ = [&var](double v) { var = static_cast<int>(RoundInt(v)); };
}

Binding::Binding(std::vector<std::string>& list, std::size_t index, std::string name)
    : kind_(ValueKind::kText), name_(Indexed(name, index)) {
  get_text_ = [&list, index] { return list.at(index); };
  set_text_ = [&list, index](std::string_view v) { list.at(index) = std::string(v); };
}

Binding::Binding(std::vector<double>& list, std::size_t index, std::string name)
    : kind_(ValueKind::kNumber), name_(Indexed(name, index)) {
  get_number_ = [&list, index] { return list.at(index); };
  set_number_ = [&list, index](double v) { list.at(index) = v; };
}

Binding::Binding(std::vector<int>& list, std::size_t index, std::string name)
    : kind_(ValueKind::kNumber), name_(Indexed(name, index)) {
  get_number_ = [&list, index] { return static_cast<double>(list.at(index)); };
  set_number_ = [&list, index](double v) { list.at(index) = static_cast<int>(RoundInt(v)); };
}

Binding Binding::Date(std::string& yyyymmdd, std::string name) {
  Binding b(yyyymmdd, std::move(name));
  // Reuses the text closures and changes only the kind, so the variable holds the date text as it
  // is.
  b.kind_ = ValueKind::kDate;
  return b;
}

Binding Binding::Date(std::vector<std::string>& list, std::size_t index, std::string name) {
  Binding b(list, index, std::move(name));
  b.kind_ = ValueKind::kDate;
  return b;
}

Binding Binding::Custom(ValueKind kind, std::string name, std::function<std::string()> get_text,
                        std::function<void(std::string_view)> set_text,
                        std::function<double()> get_number,
                        std::function<void(double)> set_number) {
  // Functions left empty stay empty std::function objects, which throw std::bad_function_call if
  // called.
  Binding b;
  b.kind_ = kind;
  b.name_ = std::move(name);
  b.get_text_ = std::move(get_text);
  b.set_text_ = std::move(set_text);
  b.get_number_ = std::move(get_number);
  b.set_number_ = std::move(set_number);
  return b;
}

// --- ActiveField --------------------------------------------------------------

ValueKind ActiveField::kind() const { return (*state_->fields)[state_->index].var.kind(); }

const std::string& ActiveField::name() const { return (*state_->fields)[state_->index].var.name(); }

// While a field is being edited, the value comes from the buffer, so an action sees what is typed.
// A date that does not parse falls back to the stored value.
std::string ActiveField::Text() const {
  const Field& f = (*state_->fields)[state_->index];
  if (!state_->in_field || !state_->pic) return f.var.Text();
  if (state_->pic->kind() == ValueKind::kDate) {
    auto d = state_->pic->ParseDate(state_->buffer);
    return d ? *d : f.var.Text();
  }
  return state_->pic->ParseText(state_->buffer);
}

double ActiveField::Number() const {
  const Field& f = (*state_->fields)[state_->index];
  if (!state_->in_field || !state_->pic || f.var.kind() != ValueKind::kNumber)
    return f.var.Number();
  return state_->pic->ParseNumber(state_->buffer);
}

void ActiveField::SetText(std::string_view v) {
  const Field& f = (*state_->fields)[state_->index];
  // Text is ignored for number fields, and SetNumber likewise ignores text and date fields.
  if (f.var.kind() == ValueKind::kNumber) return;
  if (f.var.Text() != v) state_->changed = true;
  f.var.SetText(v);
  // Refreshes the buffer so the next Draw shows the new value. Clearing typed stops the old typing
  // from overwriting it when the field is left.
  if (state_->pic) state_->buffer = Shown(*state_->pic, f.var);
  state_->typed = false;
}

void ActiveField::SetNumber(double v) {
  const Field& f = (*state_->fields)[state_->index];
  if (f.var.kind() != ValueKind::kNumber) return;
  if (f.var.Number() != v) state_->changed = true;
  f.var.SetNumber(v);
  if (state_->pic) state_->buffer = Shown(*state_->pic, f.var);
  state_->typed = false;
  // The value just set is replaced by the first character typed, as on entering a number field.
  state_->clear_on_key = true;
}

// --- Ui hooks -------------------------------------------------------------------

ActiveField* Ui::Active() {
  // Only the innermost form is reachable. Returns null outside a read, or when the index is out of
  // range.
  if (reads_.empty()) return nullptr;
  ReadState* st = reads_.back();
  if (st->fields == nullptr || st->index < 0 || st->index >= static_cast<int>(st->fields->size()))
    return nullptr;
  return &st->handle;
}

// Marks only the innermost form; the flag is noticed after the current action or check returns.
void Ui::EndRead(bool keep_typed) {
  if (reads_.empty()) return;
  reads_.back()->end = true;
  reads_.back()->keep_typed = keep_typed;
}

// --- Reading ----------------------------------------------------------------------

void ShowField(Ui& ui, const Field& field) {
  const Picture pic = PictureOf(ui, field);
  ui.SayAttr(field.row, field.col, Shown(pic, field.var), ui.colours().unselected);
}

bool Read(Ui& ui, std::vector<Field>& fields, std::string_view routine) {
  ReadState st;
  st.fields = &fields;
  st.routine = std::string(routine);
  st.handle = ActiveField(&st);
  // Pop removes this state on every return, including when a check or binding throws.
  ui.reads_.push_back(&st);
  struct Pop {
    Ui& ui;
    ~Pop() { ui.reads_.pop_back(); }
  } pop{ui};

  const int n = static_cast<int>(fields.size());
  int i = 0;
  int dir = 1;
  while (i >= 0 && i < n && !st.end) {
    st.index = i;
    st.in_field = false;
    st.pic.reset();
    Field& f = fields[i];
    // A pre check that calls EndRead ends the form before the field is entered.
    const bool enter = f.pre ? f.pre(ui) : true;
    if (st.end) break;
    // A skipped field is passed in the current direction. Going up past the first field turns the
    // direction down again, so the cursor lands on the first field that can be entered.
    if (!enter) {
      i += dir;
      if (i < 0) {
        i = 0;
        dir = 1;
      }
      continue;
    }
    Load(ui, st, f);
    while (true) {
      const Exit ex = EditField(ui, st, f);
      if (ex == Exit::kEnded) break;
      // A typed date that does not parse sends the cursor back into the same field with its buffer
      // intact.
      if (st.pic->kind() == ValueKind::kDate && st.typed && !st.pic->ParseDate(st.buffer)) {
        Refuse(ui, Cp850("Fecha no válida"));  // the cursor stays
        continue;
      }
      // The value is stored before valid runs, so the check sees it in the variable.
      Assign(st, f);
      st.in_field = false;
      const bool ok = f.valid ? f.valid(ui) : true;
      ShowField(ui, f);
      if (st.end) break;
      if (!ok) {
        // After a failed validation the buffer is reloaded from the variable and the field is
        // entered again.
        Load(ui, st, f);  // the validation may have corrected the value
        continue;
      }
      // PgDn, PgUp and Ctrl-W still pass validation first, so a refused value keeps the form open.
      if (ex == Exit::kEndForm)
        st.end = true;
      else if (ex == Exit::kPrev) {
        dir = -1;
        i = i > 0 ? i - 1 : 0;
        if (i == 0) dir = 1;
      } else {
        dir = 1;
        ++i;
      }
      break;
    }
    if (st.in_field) {
      st.in_field = false;
    }
    ShowField(ui, f);
  }
  return st.changed;
}

bool ReadGets(Ui& ui, std::string_view routine) {
  // The fields are moved out and the list cleared before reading, so fields declared while this
  // form is read go into a fresh list.
  std::vector<Field> fields = std::move(ui.gets());
  ui.gets().clear();
  return Read(ui, fields, routine);
}

void ClearGets(Ui& ui) { ui.gets().clear(); }

}  // namespace libratex::console
