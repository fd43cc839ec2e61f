// libratex-tool: the administrator's command-line companion.
#include <cstdio>
int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) std::fprintf(stderr, "uso: libratex-tool ORDEN ...\n");
  return 2;
}
