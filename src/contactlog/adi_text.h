#pragma once

#include <string>
#include <string_view>

namespace stentor {

// A text of the program (code page 866 bytes) as an ADIF string in a .adi file, which holds
// ASCII 32 to 126 only (the international fields are for .adx files alone): Cyrillic letters
// are transliterated as passports do (ICAO Doc 9303: Ж ZH, Х KH, Ц TS, Щ SHCH, Ю IU, Я IA,
// Ь dropped), a capital's digraph keeps its case before small letters ("Жора" gives
// "Zhora"), and any other byte outside ASCII 32 to 126 becomes '?'.
std::string AdiText(std::string_view cp866);

}  // namespace stentor
