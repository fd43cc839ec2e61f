// Printed output: listings, review pages, invoices and letters go either to
// the office's printer or to a named text file.  Bytes pass through as the
// print routines give them (ESC/P control codes included); the layer keeps
// the printer's row and column the way the print routines expect.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace libratex::console {

// Where "the printer" is on this machine.
struct PrinterTarget {
  enum class Kind {
    kDevice,   // a device or file path written directly (e.g. /dev/usb/lp0)
    kCommand,  // a spooler command that reads the job on its standard input
    kFile,     // a file in the office that collects the jobs, one after another
  };
  Kind kind = Kind::kFile;
  std::string path;               // kDevice, kFile
  std::vector<std::string> argv;  // kCommand
};

// Name of the file that stands in for the printer when there is none.
inline constexpr std::string_view kPrinterFile = "LPT1.PRN";

// Chooses the printer.  `configured` is the office's printer setting: a
// command line run without a shell (the job on its standard input), or a
// single word that is no program: a device when it begins with "/", else a
// file in the office that collects the jobs.  When it
// is blank, the environment variable LIBRATEX_LPT is read the same way, then
// "lpr" is used when installed, else kPrinterFile in `office_dir`.
PrinterTarget ChoosePrinter(std::string_view configured, const std::string& office_dir = ".");

// The printer-ready test: the device or file can be written, or the spooler
// command exists.
bool PrinterReady(const PrinterTarget& target);

// One print job to the printer or to a file.
//
// Say() moves like a printer head: a row below the current one is reached
// with line ends, an earlier row first ejects the page, a column to the left
// on the same row returns the carriage.  Output to a file uses "\n" line ends
// so that viewers of this system show it; output to the printer uses "\r\n".
class PrintOutput {
 public:
  PrintOutput() = default;
  ~PrintOutput();
  PrintOutput(const PrintOutput&) = delete;
  PrintOutput& operator=(const PrintOutput&) = delete;

  // Starts a job on the printer.  False when it cannot be opened.
  bool ToPrinter(const PrinterTarget& target);
  // Starts a job into `path`, overwriting it.  False when it cannot be created.
  bool ToFile(const std::string& path);
  // Ends the job: closes the file, or hands the collected bytes to the
  // spooler.  False when any byte could not be delivered.
  bool Close();

  bool active() const { return mode_ != Mode::kNone; }

  // Writes `text` at (row, col) of the page.
  void Say(int row, int col, std::string_view text);
  // Writes bytes exactly as given (control codes); the column advances by
  // their count, as a printer counts them.
  void Raw(std::string_view bytes);
  // Ejects the page; row and column return to 0.
  void FormFeed();
  // Sets the counters without printing anything.
  void SetPosition(int row, int col) {
    row_ = row;
    col_ = col;
  }
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  enum class Mode { kNone, kStream, kSpool };
  void Put(std::string_view bytes);

  Mode mode_ = Mode::kNone;
  std::FILE* file_ = nullptr;
  std::vector<std::string> argv_;
  std::string spool_;
  std::string newline_ = "\n";
  bool failed_ = false;
  int row_ = 0;
  int col_ = 0;
};

}  // namespace libratex::console
