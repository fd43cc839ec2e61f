/*
 * Edits plain text inside a window of the screen and keeps every stored line no wider than that
 * window. ExpandTabs and WrapLine prepare the lines the editor is given. TextEditor holds those
 * lines, the cursor (row_, col_) and the first visible row (top_). Apply hands each key to one
 * private helper and then always ends with Clamp, so each helper may leave the cursor out of
 * range. EditText draws the window, places the cursor and feeds keys to Apply until a key returns
 * kKeep or kDiscard.
 */
#include "console/text_editor.h"

#include <algorithm>

#include "base/text.h"

namespace libratex::console {

namespace {

constexpr Key kCtrlB = 2;
constexpr Key kCtrlT = 20;
constexpr Key kCtrlW = 23;
constexpr Key kCtrlY = 25;

// Casts the sizes to int because the cursor and width arithmetic is signed.
int Len(const std::string& s) { return static_cast<int>(s.size()); }
int Len(const std::vector<std::string>& v) { return static_cast<int>(v.size()); }

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::string ExpandTabs(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c != '\t') {
      out += c;
      continue;
    }
    // The do-while always writes at least one blank: "ab\tc" becomes "ab" and 6 blanks, then "c",
    // while a tab already at column 8 gives a full 8 blanks.
    do out += ' ';
    while (out.size() % kTabWidth != 0);
  }
  return out;
}

namespace {

// One part of a wrapped line and where it starts in the whole.
struct Part {
  std::string text;
  // Offset of the part's first character in the whole line, which Rewrap uses to move the cursor.
  std::size_t start;
};

std::vector<Part> WrapParts(std::string_view line, int width) {
  std::vector<Part> parts;
  // A width below 1 is treated as 1, so the loop always moves forward.
  const auto w = static_cast<std::size_t>(std::max(width, 1));
  std::size_t start = 0;
  while (line.size() - start > w) {
    const std::string_view rest = line.substr(start);
    // The last blank that lets the part fit; a blank just past the width
    // counts too, since the blank itself is dropped.
    const std::size_t cut = rest.rfind(' ', w);
    // Cuts hard at the width when there is no blank, or only blanks, before the cut point; a
    // leading blank would otherwise give an empty part and no progress.
    if (cut == std::string_view::npos || RightTrimmed(std::string(rest.substr(0, cut))).empty()) {
      parts.push_back({std::string(rest.substr(0, w)), start});
      start += w;
      continue;
    }
    // Example at width 6: for "hola mundo" the blank is found at 4, giving the part "hola" at 0;
    // start moves to 5 and "mundo" (5 wide) becomes the last part.
    parts.push_back({RightTrimmed(std::string(rest.substr(0, cut))), start});
    start += cut + 1;
  }
  parts.push_back({std::string(line.substr(start)), start});
  return parts;
}

}  // namespace

std::vector<std::string> WrapLine(std::string_view line, int width) {
  std::vector<std::string> out;
  for (Part& p : WrapParts(line, width)) out.push_back(std::move(p.text));
  return out;
}

TextEditor::TextEditor(const std::vector<std::string>& lines, int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  for (const std::string& l : lines)
    for (std::string& part : WrapLine(ExpandTabs(l), width_)) lines_.push_back(std::move(part));
  // Keeps at least one line, so that Line() and Clamp always have a row to work on.
  if (lines_.empty()) lines_.emplace_back();
}

std::vector<std::string> TextEditor::Text() const {
  std::vector<std::string> out;
  for (const std::string& l : lines_) out.push_back(RightTrimmed(l));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

void TextEditor::Clamp() {
  // Clamp may push the column back to the line's length, so after Up or Down the column never
  // points past the text.
  row_ = std::clamp(row_, 0, Len(lines_) - 1 >= 0 ? Len(lines_) - 1 : 0);
  // The column may equal the width, which is the cursor standing just after a full line.
  col_ = std::clamp(col_, 0, std::min(Len(Line()), width_));
  if (row_ < top_) top_ = row_;
  if (row_ >= top_ + height_) top_ = row_ - height_ + 1;
}

void TextEditor::Rewrap(int row) {
  const auto r = static_cast<std::size_t>(row);
  // Only this one line is re-wrapped; the carried-over words become new lines and are never merged
  // into the line that follows.
  if (Len(lines_[r]) <= width_) return;
  const std::vector<Part> parts = WrapParts(lines_[r], width_);
  if (row_ == row) {
    // The cursor stays on the character it was on, now on a later part.
    for (std::size_t i = parts.size(); i-- > 0;)
      if (static_cast<std::size_t>(col_) >= parts[i].start || i == 0) {
        row_ = row + static_cast<int>(i);
        col_ -= static_cast<int>(parts[i].start);
        break;
      }
  }
  lines_.erase(lines_.begin() + row);
  std::vector<std::string> texts;
  for (const Part& p : parts) texts.push_back(p.text);
  lines_.insert(lines_.begin() + row, texts.begin(), texts.end());
}

void TextEditor::Insert(char c) {
  std::string& l = Line();
  // Pads with blanks when the cursor stands past the end of the line.
  if (Len(l) < col_) l.resize(static_cast<std::size_t>(col_), ' ');
  const auto at = static_cast<std::size_t>(col_);
  if (overwrite_ && at < l.size())
    l[at] = c;
  else
    l.insert(at, 1, c);
  ++col_;
  Rewrap(row_);
}

void TextEditor::SplitLine() {
  std::string& l = Line();
  const auto at = std::min(static_cast<std::size_t>(col_), l.size());
  std::string tail = l.substr(at);
  l.erase(at);
  // Neither half can be wider than the window, so no rewrap is needed here.
  lines_.insert(lines_.begin() + row_ + 1, tail);
  ++row_;
  col_ = 0;
}

void TextEditor::JoinNext() {
  if (row_ + 1 >= Len(lines_)) return;
  std::string& l = Line();
  // Pads the line to the cursor first, so that the joined text starts where the cursor stands.
  if (Len(l) < col_) l.resize(static_cast<std::size_t>(col_), ' ');
  l += lines_[static_cast<std::size_t>(row_) + 1];
  lines_.erase(lines_.begin() + row_ + 1);
  Rewrap(row_);
}

void TextEditor::DeleteLine() {
  // The only line is emptied, not erased, so lines_ never becomes empty.
  if (Len(lines_) == 1)
    lines_[0].clear();
  else
    lines_.erase(lines_.begin() + row_);
  if (row_ >= Len(lines_)) row_ = Len(lines_) - 1;
}

void TextEditor::DeleteWord() {
  std::string& l = Line();
  auto at = static_cast<std::size_t>(col_);
  // At or past the end of the line, Ctrl-T joins the next line instead of deleting.
  if (at >= l.size()) {
    JoinNext();
    return;
  }
  std::size_t end = at;
  while (end < l.size() && l[end] != ' ') ++end;
  while (end < l.size() && l[end] == ' ') ++end;
  l.erase(at, end - at);
}

void TextEditor::Reformat() {
  const auto first = static_cast<std::size_t>(row_);
  std::size_t last = first;
  while (last < lines_.size() && !Trim(lines_[last]).empty()) ++last;
  // On an empty line nothing is refilled; the cursor just moves down one line.
  if (last == first) {
    ++row_;
    col_ = 0;
    if (row_ >= Len(lines_)) row_ = Len(lines_) - 1;
    return;
  }
  // The first line's indentation is kept; the words are joined by one blank.
  const std::string& head = lines_[first];
  const std::string indent = head.substr(0, head.find_first_not_of(' '));
  std::string text = indent;
  bool first_word = true;
  for (std::size_t i = first; i < last; ++i) {
    std::string_view l = lines_[i];
    std::size_t p = 0;
    while (p < l.size()) {
      while (p < l.size() && l[p] == ' ') ++p;
      if (p >= l.size()) break;
      std::size_t e = p;
      while (e < l.size() && l[e] != ' ') ++e;
      if (!first_word) text += ' ';
      text += l.substr(p, e - p);
      first_word = false;
      p = e;
    }
  }
  std::vector<std::string> parts = WrapLine(text, width_);
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
               lines_.begin() + static_cast<std::ptrdiff_t>(last));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first), parts.begin(), parts.end());
  row_ = static_cast<int>(first + parts.size());
  // When the paragraph ended the text, an empty line is added so that the row past it exists.
  if (row_ >= Len(lines_)) lines_.emplace_back();
  col_ = 0;
}

TextEditor::Outcome TextEditor::Apply(Key k) {
  switch (k) {
    case kCtrlW:
      // Ctrl-W and Esc return before Clamp, which leaves the state untouched for Text().
      return Outcome::kKeep;
    case key::kEsc:
      return Outcome::kDiscard;
    case key::kUp:
      --row_;
      break;
    case key::kDown:
      ++row_;
      break;
    case key::kLeft:
      if (col_ > 0) {
        --col_;
      } else if (row_ > 0) {
        --row_;
        col_ = Len(Line());
      }
      break;
    case key::kRight:
      // Stops at the width even on a longer line, then moves to the start of the next line.
      if (col_ < Len(Line()) && col_ < width_) {
        ++col_;
      } else if (row_ + 1 < Len(lines_)) {
        ++row_;
        col_ = 0;
      }
      break;
    case key::kHome:
      col_ = 0;
      break;
    case key::kEnd:
      col_ = Len(Line());
      break;
    case key::kCtrlHome:
    case key::kCtrlPgUp:
      row_ = 0;
      col_ = 0;
      break;
    case key::kCtrlEnd:
    case key::kCtrlPgDn:
      row_ = Len(lines_) - 1;
      col_ = Len(Line());
      break;
    case key::kPgUp:
      // The row may go negative here; Clamp brings it back to 0.
      row_ -= height_;
      top_ = std::max(0, top_ - height_);
      break;
    case key::kPgDn:
      row_ = std::min(row_ + height_, Len(lines_) - 1);
      top_ = std::min(top_ + height_, std::max(0, Len(lines_) - 1));
      break;
    case key::kIns:
      overwrite_ = !overwrite_;
      break;
    case key::kEnter:
      SplitLine();
      break;
    case key::kBackspace:
      if (col_ > 0) {
        --col_;
        if (col_ < Len(Line())) Line().erase(static_cast<std::size_t>(col_), 1);
      } else if (row_ > 0) {
        --row_;
        col_ = Len(Line());
        JoinNext();
      }
      break;
    case key::kDel:
      if (col_ < Len(Line()))
        Line().erase(static_cast<std::size_t>(col_), 1);
      else
        JoinNext();
      break;
    case key::kTab:
      // Always inserts at least one blank, and never fills past the window's right edge.
      do Insert(' ');
      while (col_ % kTabWidth != 0 && col_ < width_);
      break;
    case kCtrlY:
      DeleteLine();
      break;
    case kCtrlT:
      DeleteWord();
      break;
    case kCtrlB:
      Reformat();
      break;
    default:
      // Bytes 32 to 255 (the CP850 characters) are inserted, except DEL.
      if (k >= 32 && k <= 255 && k != 127) Insert(static_cast<char>(k));
      break;
  }
  Clamp();
  return Outcome::kEditing;
}

bool EditText(Ui& ui, int top, int left, int bottom, int right, std::vector<std::string>* lines) {
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  TextEditor editor(*lines, width, height);
  ui.ShowCursor(true);
  while (true) {
    // Every visible row is drawn on each round; rows past the text are drawn from an empty string.
    for (int i = 0; i < height; ++i) {
      const auto r = static_cast<std::size_t>(editor.top() + i);
      ui.Say(top + i, left, Pad(r < editor.lines().size() ? editor.lines()[r] : "", width));
    }
    // The column can equal the width, so it is capped at the window's last column.
    ui.SetCursor(top + editor.row() - editor.top(), left + std::min(editor.col(), width - 1));
    const TextEditor::Outcome o = editor.Apply(ui.WaitKey());
    if (o == TextEditor::Outcome::kDiscard) return false;
    if (o == TextEditor::Outcome::kKeep) {
      *lines = editor.Text();
      return true;
    }
  }
}

}  // namespace libratex::console
