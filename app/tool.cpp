// libratex-tool: the administrator's command-line companion.
#include "tool.h"

#include <cstdio>
#include <cstring>

namespace {

struct Command {
  const char* name;
  const char* args;
  const char* help;
  int (*run)(int argc, char** argv);
};

// One line per command.
constexpr Command kCommands[] = {
    {"check", "DIR", "comprueba tablas e indices del directorio", ToolCheck},
    {"reindex", "DIR", "reconstruye todos los indices del directorio", ToolReindex},
    {"dump", "DIR TABLA", "escribe la tabla en CSV (UTF-8)", ToolDump},
    {"calc", "DIR FAMILIA", "calcula la renta de una familia (JSON); --store la guarda", ToolCalc},
    {"liberar", "DIR FAMILIA", "quita la reserva que un puesto dejo en una familia", ToolFree},
};

int Usage() {
  std::fprintf(stderr, "uso: libratex-tool ORDEN ...\n");
  for (const Command& c : kCommands)
    std::fprintf(stderr, "  %-8s %-10s %s\n", c.name, c.args, c.help);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  std::fprintf(stderr, "libratex-tool: orden desconocida \"%s\"\n", argv[1]);
  return Usage();
}
