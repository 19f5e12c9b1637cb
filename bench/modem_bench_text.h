#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stentor::bench {

// A made-up RTTY contact of at least `characters` characters: calls, reports, names,
// figures, line ends ('\n'). Only characters that both decoders map the same way.
std::string ContactText(std::size_t characters);

// The text as 5-bit codes: a LTRS first, then each character with the shift it needs, each
// line end as CR LF; after a space the next character's shift is always sent, so that a
// receiver that falls back to letters at a space (as minimodem does) and one that does not
// read the same text.
std::vector<std::uint8_t> BaudotEncode(std::string_view text);
// Codes back to text, starting in letters and back to letters at each space (as minimodem's
// transmitter expects); CR is dropped, LF gives '\n'.
std::string BaudotDecode(const std::vector<std::uint8_t>& codes);

}  // namespace stentor::bench
