#!/usr/bin/env python3
"""Fails when a module includes a header of a module its link line does not allow.

Static libraries only fail to link when a missing symbol is reached, and a
header's inline code never is; so the direction between layers is checked
on the includes too.  Usage: check-layers.py SOURCE_DIR MODULE_DEPS_FILE
(the file CMake writes: one "libratex_x: libratex_y libratex_z" line per module).
"""
import pathlib
import re
import sys

PREFIX = "libratex_"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def main(source_dir, deps_file):
    direct = {}
    for line in pathlib.Path(deps_file).read_text().splitlines():
        if not line.strip():
            continue
        name, _, deps = line.partition(":")
        direct[name.strip().removeprefix(PREFIX)] = [
            d.removeprefix(PREFIX) for d in deps.split() if d.startswith(PREFIX)]

    def allowed(module, seen=None):
        seen = set() if seen is None else seen
        for d in direct.get(module, []):
            if d not in seen:
                seen.add(d)
                allowed(d, seen)
        return seen

    src = pathlib.Path(source_dir) / "src"
    faults = []
    for module in sorted(direct):
        ok = allowed(module) | {module}
        for f in sorted((src / module).glob("*")):
            if f.suffix not in (".h", ".cpp"):
                continue
            for target in INCLUDE.findall(f.read_text(encoding="utf-8", errors="replace")):
                if target in direct and target not in ok:
                    faults.append(f"{f.relative_to(source_dir)}: incluye {target}/, "
                                  f"que {PREFIX}{module} no enlaza")
    for m in sorted(p.name for p in src.iterdir() if p.is_dir()):
        if m not in direct:
            faults.append(f"src/{m}: carpeta sin modulo en la lista de enlaces")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"capas correctas ({len(direct)} modulos)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
