// A full-screen editor of plain text in a window of the screen (the office's
// circular letters).
//
// The text is a list of lines of CP850, none wider than the window: typing
// past the right edge carries the last word over to a new line below, so a
// wrapped line is a line of its own from then on (the text is kept as it is
// seen).  Keys:
//   arrows, Home/End (line), Ctrl-Home/Ctrl-End and Ctrl-PgUp/Ctrl-PgDn (start
//   and end of the text), PgUp/PgDn (a window's height);
//   characters insert (Ins toggles overwriting), Tab fills with blanks to the
//   next column multiple of kTabWidth, Enter splits the line, Backspace and
//   Del delete (joining lines at their ends);
//   Ctrl-Y deletes the line, Ctrl-T the word right of the cursor (and the
//   blanks after it), Ctrl-B refills the paragraph from the cursor's line to
//   the next empty line and goes past it;
//   Ctrl-W ends keeping the text, Esc ends discarding it.
// Keys are read through Ui::WaitKey, as the form editor reads them; hot keys
// bound on the Ui do not act inside the editor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/ui.h"

namespace libratex::console {

inline constexpr int kTabWidth = 8;

// `line` with its tabs turned into blanks up to the next multiple of
// kTabWidth.
std::string ExpandTabs(std::string_view line);

// `line` cut into lines of at most `width` characters, each cut made after
// the last blank that lets the part fit (the blank is dropped), or at
// `width` when a word alone is wider.  Trailing blanks of each part are
// kept only on the last.  An empty line gives one empty line.
std::vector<std::string> WrapLine(std::string_view line, int width);

// The editing state, apart from any screen, so that every key can be
// checked on its own.
class TextEditor {
 public:
  // `lines` longer than `width` are wrapped; tabs are expanded.
  TextEditor(const std::vector<std::string>& lines, int width, int height);

  enum class Outcome { kEditing, kKeep, kDiscard };
  // Applies one key.
  Outcome Apply(Key k);

  // The text, trailing blanks of each line and empty lines at the end left
  // out.
  std::vector<std::string> Text() const;
  const std::vector<std::string>& lines() const { return lines_; }
  int row() const { return row_; }
  int col() const { return col_; }
  int top() const { return top_; }
  bool overwrite() const { return overwrite_; }

 private:
  std::string& Line() { return lines_[static_cast<std::size_t>(row_)]; }
  void Insert(char c);
  void SplitLine();
  void JoinNext();
  void DeleteLine();
  void DeleteWord();
  void Reformat();
  // Wraps line `row` when it grew past the width, carrying the cursor along.
  void Rewrap(int row);
  void Clamp();

  std::vector<std::string> lines_;
  int width_;
  int height_;
  int row_ = 0;
  int col_ = 0;
  int top_ = 0;
  bool overwrite_ = false;
};

// Edits `lines` in the window of rows top..bottom, columns left..right (the
// text area, frame not included) until Ctrl-W or Esc.  True when the text
// is kept (Ctrl-W), with the text in `*lines`; false leaves `*lines` as it
// was.
bool EditText(Ui& ui, int top, int left, int bottom, int right, std::vector<std::string>* lines);

}  // namespace libratex::console
