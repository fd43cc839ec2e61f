// Table and index commands of libratex-tool.
#include <cstdio>
#include <string>
#include <vector>

#include "store/check.h"
#include "store/env.h"
#include "tool.h"

using libratex::store::Env;
using libratex::store::Status;

namespace {

// Status 1 for a failure of the work itself, apart from ToolUsage's 2 for wrong arguments.
int Fail(const Status& s) {
  std::fprintf(stderr, "libratex-tool: %s\n", s.ToString().c_str());
  return 1;
}

// Arguments that begin with "-" are options, and these commands have none.
bool HasOption(int argc, char** argv) {
  // An empty argument has '\0' at index 0, so it never counts as an option.
  for (int i = 0; i < argc; ++i)
    if (argv[i][0] == '-') return true;
  return false;
}

}  // namespace

int ToolCheck(int argc, char** argv) {
  // Exactly one argument, DIR, and it must not look like an option.
  if (argc != 1 || HasOption(argc, argv)) return ToolUsage("check necesita un directorio");
  std::vector<std::string> problems;
  // A non-ok status means the check could not run. Problems it finds come back in `problems`
  // instead.
  Status s = libratex::store::CheckDirectory(Env::Default(), argv[0], &problems);
  if (!s.ok()) return Fail(s);
  for (const std::string& p : problems) std::printf("%s\n", p.c_str());
  if (problems.empty()) {
    std::printf("Tablas e índices correctos.\n");
    return 0;
  }
  // Status 1 whenever any problem was found, after the count.
  if (problems.size() == 1) {
    std::printf("1 problema encontrado.\n");
  } else {
    std::printf("%zu problemas encontrados.\n", problems.size());
  }
  return 1;
}

int ToolReindex(int argc, char** argv) {
  if (argc != 1 || HasOption(argc, argv)) return ToolUsage("reindex necesita un directorio");
  std::vector<std::string> done, problems;
  // Rebuilt indexes go to stdout and problems to stderr, so a script can tell them apart. Any
  // problem gives status 1.
  Status s = libratex::store::ReindexDirectory(Env::Default(), argv[0], &done, &problems);
  if (!s.ok()) return Fail(s);
  for (const std::string& d : done) std::printf("%s\n", d.c_str());
  for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}

int ToolDump(int argc, char** argv) {
  if (argc != 2 || HasOption(argc, argv))
    return ToolUsage("dump necesita un directorio y el nombre de una tabla");
  std::string dir = argv[0], name = argv[1];
  // The table is named, not a path: it must stay inside DIR.
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    // Refused before the directory is read, as a usage error with status 2.
    const std::string why = "nombre de tabla no válido \"" + name + "\"";
    return ToolUsage(why.c_str());
  }
  // Table names are matched without regard to letter case, with or
  // without the extension.
  auto upper = [](std::string s) {
    // Only ASCII a to z are raised. Other bytes, such as code-page letters, are compared as they
    // are.
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  };
  std::string want = upper(name);
  // The extension is added unless already present. For example, "lista17" and "Lista17.dbf" both
  // become "LISTA17.DBF".
  if (want.size() < 4 || want.compare(want.size() - 4, 4, ".DBF") != 0) want += ".DBF";
  std::vector<std::string> entries;
  Status ls = Env::Default()->GetChildren(dir, &entries);
  if (!ls.ok()) return Fail(ls);
  // `want` is the fallback, so with no matching entry DumpCsv reports on that path. If several
  // entries match regardless of case, the last one listed wins.
  name = want;
  for (const std::string& e : entries)
    if (upper(e) == want) name = e;
  std::string csv;
  Status s = libratex::store::DumpCsv(Env::Default(), dir + "/" + name, &csv);
  if (!s.ok()) return Fail(s);
  // The CSV is written byte for byte, with no conversion, and stdout is not checked for errors.
  std::fwrite(csv.data(), 1, csv.size(), stdout);
  return 0;
}
