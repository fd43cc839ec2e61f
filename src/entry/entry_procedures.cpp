#include "entry/entry_procedures.h"

// ENTRACAR is built in cover.cpp and ENTRAREN in income_menu.cpp.
