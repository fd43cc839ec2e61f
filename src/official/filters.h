// The character rules of the official files and the person label of the
// two-person blocks.  Input is the program's own text (code page 850); the
// filters give the bytes the file carries (code page 1252).
#pragma once

#include <string>
#include <string_view>

namespace libratex::official {

// F_ALFANUM: trimmed, a-z upper-cased, keeping A-Z, 0-9, ":" ";" and
// blank & ' , - . _; ñ Ñ become 209 and ç Ç 199 (their code page 1252
// bytes); anything else, accented vowels included, becomes a blank.
std::string F_ALFANUM(std::string_view cp850);

// F_ALFABET: the same for names, keeping only A-Z, blank, "'", "," and "-"
// (digits become blanks); ñ Ñ ç Ç as above and the acute accent (850's 239)
// becomes 180.
std::string F_ALFABET(std::string_view cp850);

// The three code page 1252 bytes the filters produce, back to code page 850
// (Ñ, Ç, the acute accent); other bytes are unchanged.  What a file page
// decodes reads as the text that gave it.
std::string Cp850FromFiltered(std::string_view filtered);

// F_PERCE(n): the label of the n-th person of a two-person block.  When
// n > 1 and the gathered declarant list `declarants` (MMENUVIS) has no "2"
// the label moves up by one.  In file mode it is the digit n + 1; on paper
// "DECLAR.", "CONYUG.", "HIJO " + (n - 2).
std::string F_PERCE(int n, std::string_view declarants, bool file_mode);

}  // namespace libratex::official
