// Commands of libratex-tool.  Each takes the arguments after its name and
// returns the exit status; messages go to stdout/stderr in Spanish.
#pragma once

int ToolCheck(int argc, char** argv);    // check DIR
int ToolReindex(int argc, char** argv);  // reindex DIR
int ToolDump(int argc, char** argv);     // dump DIR TABLE
int ToolCalc(int argc, char** argv);     // calc DIR FAMILY [--store]
int ToolFree(int argc, char** argv);     // liberar DIR FAMILY
