// libratex-tool: the administrator's command-line companion.
#include "tool.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One row of the command table. `run` receives only the arguments after the command name (main
// passes argc - 2, argv + 2), so argv[0] inside a command is its first argument, such as DIR.
struct Command {
  const char* name;
  const char* args;
  const char* help;
  int (*run)(int argc, char** argv);
};

// One line per command.
constexpr Command kCommands[] = {
    {"check", "DIR", "comprueba tablas e índices del directorio", ToolCheck},
    {"reindex", "DIR", "reconstruye todos los índices del directorio", ToolReindex},
    {"dump", "DIR TABLA", "escribe la tabla en CSV (UTF-8)", ToolDump},
    {"calc", "DIR FAMILIA", "calcula la renta de una familia (JSON); --store la guarda", ToolCalc},
    {"liberar", "DIR FAMILIA", "quita la reserva que un puesto dejó en una familia", ToolFree},
    {"ficheros", "DIR DESDE HASTA",
     "prepara los ficheros oficiales de renta de un intervalo de familias", ToolFicheros},
    {"revisar", "DIR FAMILIA", "páginas de la renta acabada: [DECLARANTE] --pdf|--texto FICHERO",
     ToolRevisar},
    {"listado", "DIR N [DESDE HASTA] --csv F | --xlsx F",
     "escribe el listado N para una hoja de cálculo", ToolListado},
};

// Pads the name to 8 columns and the arguments to 12. Longer argument texts, such as listado's,
// push the help to the right rather than being cut.
void PrintUsage(std::FILE* to) {
  std::fprintf(to, "uso: libratex-tool ORDEN ...\n");
  for (const Command& c : kCommands) std::fprintf(to, "  %-8s %-12s %s\n", c.name, c.args, c.help);
}

bool IsHelp(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
         std::strcmp(arg, "help") == 0 || std::strcmp(arg, "ayuda") == 0;
}

}  // namespace

// Shared by every command for wrong arguments, so status 2 always means bad usage and 1 means a
// failure of the work itself.
int ToolUsage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "libratex-tool: %s\n", why);
  PrintUsage(stderr);
  return 2;
}

int main(int argc, char** argv) {
  // With no command at all, the usage goes to stderr as an error.
  if (argc < 2) return ToolUsage();
  // Asked for, the usage is the answer: on stdout, status 0.
  for (int i = 1; i < argc; ++i)
    if (IsHelp(argv[i])) {
      // A help word anywhere wins over the command. For example, "dump DIR help" prints the usage
      // instead of dumping a table named help.
      PrintUsage(stdout);
      return 0;
    }
  // Names are matched exactly and with case. The first entry that matches runs, and an unknown
  // name falls through to the usage with status 2.
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  const std::string why = std::string("orden desconocida \"") + argv[1] + "\"";
  return ToolUsage(why.c_str());
}
