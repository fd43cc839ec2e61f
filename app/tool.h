// Commands of libratex-tool.  Each takes the arguments after its name and
// returns the exit status; messages go to stdout/stderr in Spanish.
#pragma once

int ToolCheck(int argc, char** argv);     // check DIR
int ToolReindex(int argc, char** argv);   // reindex DIR
int ToolDump(int argc, char** argv);      // dump DIR TABLE
int ToolCalc(int argc, char** argv);      // calc DIR FAMILY [--store]
int ToolFree(int argc, char** argv);      // liberar DIR FAMILY
int ToolFicheros(int argc, char** argv);  // ficheros DIR FROM TO [--patrimonio]
int ToolRevisar(int argc, char** argv);   // revisar DIR FAMILY [DECLARANT] --pdf|--texto FILE
int ToolListado(int argc, char** argv);   // listado DIR N [DESDE HASTA] --csv F | --xlsx F

// Writes the usage of every command to stderr (after `why`, when given) and
// returns 2, the status of wrong arguments.
int ToolUsage(const char* why = nullptr);
