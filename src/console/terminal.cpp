#include "console/terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "console/cp850.h"

namespace libratex::console {
namespace {

std::atomic<bool> g_taken{false};
struct termios g_saved_termios;
bool g_have_termios = false;

// Undoes what the terminal was given with only async-signal-safe calls:
// plain attributes, default cursor style, cursor shown, main screen back,
// and the line settings saved before the program took the terminal.
void RestoreFromSignal() {
  if (!g_taken.exchange(false)) return;
  static const char kReset[] = "\033[0m\033[0 q\033[?25h\033[?1049l\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
  if (g_have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
}

void OnSignal(int sig) {
  RestoreFromSignal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// A stop asked from outside (terminal closed, Ctrl-C, termination): with a
// stop hook set it is only noted here and acted on at the next key wait,
// where the program is between two steps of its work.
std::atomic<int> g_stop_signal{0};
std::atomic<bool> g_stop_hook_set{false};
std::function<void()> g_stop_hook;

void OnStopSignal(int sig) {
  if (!g_stop_hook_set.load()) {
    OnSignal(sig);
    return;
  }
  g_stop_signal.store(sig);
}

// Ends the program when a stop was asked: the hook first (once), then the
// terminal is given back.
void StopIfAsked() {
  const int sig = g_stop_signal.load();
  if (sig == 0) return;
  static bool stopping = false;
  if (!stopping) {
    stopping = true;
    if (g_stop_hook) g_stop_hook();
  }
  RestoreTerminal();
  std::_Exit(128 + sig);
}

// Whether the terminal has gone away (window closed, connection dropped):
// it hangs up or fails instead of giving keys.  `read_error` is the errno a
// key read that gave nothing left behind.
bool TerminalGone(int read_error) {
  if (read_error == EIO || read_error == EBADF) return true;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return errno == EBADF;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The user is gone: nobody will ever answer this wait.  The station ends as
// if the terminal had hung up (its signal may have been ignored, as under
// nohup, or never sent): the hook puts the work in order, and the tables
// are closed by the end of the process, with nothing half-written flushed.
[[noreturn]] void StopForLostTerminal() {
  int none = 0;
  g_stop_signal.compare_exchange_strong(none, SIGHUP);
  StopIfAsked();
  std::_Exit(128 + SIGHUP);  // not reached
}

// A wait without limit gives nothing only on a signal; this many empty
// returns in a row, with the terminal still there by every other sign, is
// taken as a terminal that has gone too.
constexpr int kEmptyReadsLimit = 1000;

void OnTerminate() {
  RestoreTerminal();
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "Error interno: %s\n", ex.what());
    } catch (...) {
      std::fprintf(stderr, "Error interno.\n");
    }
  }
  std::abort();
}

// The terminal's cursor-style codes for the four shapes (there is no half
// block: the lower half reads as a blinking underline and the upper half as
// a bar).
int CursorStyle(int shape) {
  switch (shape) {
    case 2:
      return 3;
    case 3:
      return 2;
    case 4:
      return 6;
    default:
      return 4;
  }
}

bool g_utf8 = true;

// Written on the user's screen after the terminal is given back.
std::string g_left_on_exit;

// A stand-in from ASCII for terminals that cannot show Unicode: lines and
// corners of frames, shading, and Spanish letters without their accents.
wchar_t AsciiFallback(char32_t u) {
  if (u >= 0x2500 && u <= 0x257F) {
    if (u == 0x2550) return L'=';  // ═
    if (u == 0x2500) return L'-';  // ─
    if (u == 0x2551 || u == 0x2502) return L'|';
    return L'+';
  }
  if (u >= 0x2580 && u <= 0x259F) return L'#';
  static constexpr struct {
    char32_t from;
    char to;
  } kLetters[] = {{U'á', 'a'}, {U'à', 'a'}, {U'â', 'a'}, {U'ä', 'a'}, {U'é', 'e'}, {U'è', 'e'},
                  {U'ê', 'e'}, {U'ë', 'e'}, {U'í', 'i'}, {U'ì', 'i'}, {U'ï', 'i'}, {U'î', 'i'},
                  {U'ó', 'o'}, {U'ò', 'o'}, {U'ô', 'o'}, {U'ö', 'o'}, {U'ú', 'u'}, {U'ù', 'u'},
                  {U'û', 'u'}, {U'ü', 'u'}, {U'ñ', 'n'}, {U'Ñ', 'N'}, {U'Á', 'A'}, {U'É', 'E'},
                  {U'Í', 'I'}, {U'Ó', 'O'}, {U'Ú', 'U'}, {U'Ü', 'U'}, {U'ç', 'c'}, {U'Ç', 'C'},
                  {U'¿', '?'}, {U'¡', '!'}, {U'º', 'o'}, {U'ª', 'a'}};
  for (const auto& l : kLetters)
    if (l.from == u) return static_cast<wchar_t>(l.to);
  return L'?';
}

// What a CP850 byte looks like on the terminal; control bytes show as
// blanks rather than moving the terminal's cursor.
wchar_t Glyph(unsigned char c) {
  if (c < 32 || c == 0x7F) return L' ';
  const char32_t u = UnicodeFromCp850(c);
  if (u == 0xA0 || u == 0xAD) return L' ';
  if (!g_utf8 && u >= 0x80) return AsciiFallback(u);
  return static_cast<wchar_t>(u);
}

// Codes given to the Ctrl-moving keys, which terminfo names unevenly.
constexpr int kCursesCtrlHome = KEY_MAX + 1;
constexpr int kCursesCtrlEnd = KEY_MAX + 2;
constexpr int kCursesCtrlPgUp = KEY_MAX + 3;
constexpr int kCursesCtrlPgDn = KEY_MAX + 4;

Key MapKey(int r, wint_t ch) {
  if (r == KEY_CODE_YES) {
    switch (ch) {
      case kCursesCtrlHome:
        return key::kCtrlHome;
      case kCursesCtrlEnd:
        return key::kCtrlEnd;
      case kCursesCtrlPgUp:
        return key::kCtrlPgUp;
      case kCursesCtrlPgDn:
        return key::kCtrlPgDn;
      case KEY_UP:
        return key::kUp;
      case KEY_DOWN:
        return key::kDown;
      case KEY_LEFT:
        return key::kLeft;
      case KEY_RIGHT:
        return key::kRight;
      case KEY_HOME:
      case KEY_FIND:
      case KEY_A1:
        return key::kHome;
      case KEY_END:
      case KEY_SELECT:
      case KEY_C1:
        return key::kEnd;
      case KEY_PPAGE:
      case KEY_A3:
        return key::kPgUp;
      case KEY_NPAGE:
      case KEY_C3:
        return key::kPgDn;
      case KEY_IC:
        return key::kIns;
      case KEY_DC:
        return key::kDel;
      case KEY_BACKSPACE:
        return key::kBackspace;
      case KEY_ENTER:
        return key::kEnter;
      case KEY_BTAB:
        return key::kUp;
      default:
        if (ch >= static_cast<wint_t>(KEY_F(1)) && ch <= static_cast<wint_t>(KEY_F(10)))
          return key::kF1 + static_cast<int>(ch - KEY_F(1));
        return -1;
    }
  }
  if (ch == 10 || ch == 13) return key::kEnter;
  if (ch == 127 || ch == 8) return key::kBackspace;
  if (ch < 32) return static_cast<Key>(ch);
  if (ch < 128) return static_cast<Key>(ch);
  const int b = Cp850FromUnicode(static_cast<char32_t>(ch));
  return b < 32 ? -1 : b;
}

std::map<int, short> g_pairs;
short g_next_pair = 1;

// PC colour numbers (blue 1, red 4) in the terminal's order (red 1, blue 4).
int CursesColour(int pc) {
  static constexpr int kMap[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7] + (pc & 8);
}

short PairFor(int pc_fg, int pc_bg) {
  const int fg = CursesColour(pc_fg), bg = CursesColour(pc_bg);
  const int k = fg * 16 + bg;
  auto it = g_pairs.find(k);
  if (it != g_pairs.end()) return it->second;
  if (g_next_pair >= COLOR_PAIRS) return 0;
  const short p = g_next_pair++;
  init_pair(p, static_cast<short>(fg), static_cast<short>(bg));
  g_pairs[k] = p;
  return p;
}

}  // namespace

void SetStopHook(std::function<void()> hook) {
  g_stop_hook_set.store(false);
  g_stop_hook = std::move(hook);
  g_stop_hook_set.store(static_cast<bool>(g_stop_hook));
}

void RestoreTerminal() {
  if (!g_taken.exchange(false)) return;
  std::fputs("\033[0 q", stdout);
  std::fflush(stdout);
  endwin();
  if (!g_left_on_exit.empty()) {
    std::fputs(g_left_on_exit.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
}

void TerminalBackend::LeaveOnExit(std::string_view text) {
  std::string line;
  for (unsigned char c : text) {
    const wchar_t g = Glyph(c);
    if (g < 0x80) {
      line += static_cast<char>(g);
    } else {
      char bytes[MB_LEN_MAX];
      std::mbstate_t state{};
      const std::size_t n = std::wcrtomb(bytes, g, &state);
      if (n != static_cast<std::size_t>(-1)) line.append(bytes, n);
    }
  }
  g_left_on_exit = line;
}

void InstallTerminalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS}) std::signal(sig, OnSignal);
  // No restart of interrupted reads: the key wait must see the stop.
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // Started with hang-ups ignored (nohup): so they stay.  The end of the
    // terminal is still seen at the next key wait.
    struct sigaction before {};
    if (sig == SIGHUP && sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
      continue;
    sigaction(sig, &stop, nullptr);
  }
  std::set_terminate(OnTerminate);
}

TerminalBackend::TerminalBackend() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error("LIBRATEX-17 necesita un terminal.");
  const char* loc = std::setlocale(LC_CTYPE, nullptr);
  if (loc == nullptr || std::strcmp(loc, "C") == 0 || std::strcmp(loc, "POSIX") == 0) {
    // The user's locale; with none set, assume the UTF-8 terminal the
    // program asks for rather than 7-bit ASCII.
    const char* user = std::setlocale(LC_CTYPE, "");
    if (user == nullptr || std::strcmp(user, "C") == 0 || std::strcmp(user, "POSIX") == 0)
      std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  const char* codeset = nl_langinfo(CODESET);
  g_utf8 = codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  g_have_termios = tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;
  InstallTerminalHandlers();
  if (newterm(nullptr, stdout, stdin) == nullptr)
    throw std::runtime_error("No se puede usar este terminal.");
  g_taken = true;
  cbreak();  // Ctrl-C still interrupts the program
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(25);
  // Home and End as the common terminals send them, whatever TERM says.
  for (const char* seq : {"\033[1~", "\033[7~", "\033[H", "\033OH"}) define_key(seq, KEY_HOME);
  for (const char* seq : {"\033[4~", "\033[8~", "\033[F", "\033OF"}) define_key(seq, KEY_END);
  // Ctrl with Home, End, PgUp and PgDn as xterm-like terminals and rxvt send them.
  for (const char* seq : {"\033[1;5H", "\033[7^"}) define_key(seq, kCursesCtrlHome);
  for (const char* seq : {"\033[1;5F", "\033[8^"}) define_key(seq, kCursesCtrlEnd);
  for (const char* seq : {"\033[5;5~", "\033[5^"}) define_key(seq, kCursesCtrlPgUp);
  for (const char* seq : {"\033[6;5~", "\033[6^"}) define_key(seq, kCursesCtrlPgDn);
  if (has_colors()) start_color();
  g_pairs.clear();
  g_next_pair = 1;
}

TerminalBackend::~TerminalBackend() { RestoreTerminal(); }

bool TerminalBackend::HasColour() const { return has_colors() && COLORS >= 8; }

void TerminalBackend::Bell() { beep(); }

void TerminalBackend::WaitForSize() {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (rows >= kRows && cols >= kCols) return;
  const std::string lines[] = {
      Utf8FromCp850(Cp850("La ventana es demasiado pequeña.")),
      Utf8FromCp850(Cp850("LIBRATEX-17 necesita 80 columnas y 25 filas.")),
      Utf8FromCp850(Cp850("Amplíe la ventana o pulse Ctrl-C para salir."))};
  while (rows < kRows || cols < kCols) {
    erase();
    attrset(A_NORMAL);
    curs_set(0);
    for (int i = 0; i < 3 && i < rows; ++i) mvaddnstr(i, 0, lines[i].c_str(), -1);
    refresh();
    timeout(-1);
    wint_t ch = 0;
    errno = 0;
    const int r = get_wch(&ch);
    const int read_error = errno;
    StopIfAsked();
    if (r == ERR && TerminalGone(read_error)) StopForLostTerminal();
    getmaxyx(stdscr, rows, cols);
  }
  erase();
  clearok(stdscr, TRUE);
}

void TerminalBackend::Present(const Screen& screen, const CursorState& cursor) {
  last_screen_ = &screen;
  last_cursor_ = cursor;
  WaitForSize();
  const bool colour = colour_mode_ && HasColour();
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const Cell& cell = screen.at(r, c);
      wchar_t wc[2] = {Glyph(cell.ch), 0};
      attr_t a = A_NORMAL;
      short pair = 0;
      const int fg = Fg(cell.attr), bg = Bg(cell.attr);
      if (colour) {
        if (COLORS >= 16) {
          pair = PairFor(fg, bg);
        } else {
          pair = PairFor(fg & 7, bg & 7);
          if (fg >= 8) a |= A_BOLD;
        }
      } else {
        // Monochrome: a light background is reverse video.
        if ((bg & 7) == 7 || bg >= 8) a |= A_REVERSE;
        if (fg >= 8) a |= A_BOLD;
      }
      cchar_t cc;
      setcchar(&cc, wc, a, pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  move(cursor.row, cursor.col);
  curs_set(cursor.visible ? 1 : 0);
  refresh();
  // Sent every time: a program the terminal was lent to may have changed it.
  std::fprintf(stdout, "\033[%d q", CursorStyle(cursor.shape));
  std::fflush(stdout);
  shown_shape_ = cursor.shape;
}

std::optional<Key> TerminalBackend::ReadKey(int timeout_ms) {
  int empty_reads = 0;
  while (true) {
    StopIfAsked();
    timeout(timeout_ms < 0 ? -1 : timeout_ms);
    wint_t ch = 0;
    errno = 0;
    const int r = get_wch(&ch);
    const int read_error = errno;
    StopIfAsked();
    if (r == ERR) {
      if (TerminalGone(read_error)) StopForLostTerminal();
      if (timeout_ms >= 0) return std::nullopt;
      if (++empty_reads >= kEmptyReadsLimit) StopForLostTerminal();
      continue;
    }
    empty_reads = 0;
    if (r == KEY_CODE_YES && ch == KEY_RESIZE) {
      if (last_screen_) Present(*last_screen_, last_cursor_);
      continue;
    }
    const Key k = MapKey(r, ch);
    if (k >= 0) return k;
  }
}

}  // namespace libratex::console
