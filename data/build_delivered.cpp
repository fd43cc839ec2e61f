// Builds the files delivered with an installation from the readable sources
// in this folder:  build_delivered <source dir> <output dir>
#include <cstdio>
#include <string>
#include <vector>

#include "store/delivered.h"
#include "store/env.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: %s <carpeta de fuentes> <carpeta de salida>\n", argv[0]);
    return 2;
  }
  std::vector<std::string> problems;
  const libratex::store::Status st =
      libratex::store::BuildDelivered(libratex::store::Env::Default(), argv[1], argv[2], &problems);
  for (const auto& p : problems) std::fprintf(stderr, "rentexto.txt: %s\n", p.c_str());
  if (!st.ok()) {
    std::fprintf(stderr, "%s\n", st.ToString().c_str());
    return 1;
  }
  return 0;
}
