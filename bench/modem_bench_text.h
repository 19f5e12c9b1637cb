#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stentor::bench {

// A made-up RTTY contact of at least `characters` characters: calls, reports, names,
// figures, line ends ('\n'). Only characters that both decoders map the same way.
std::string ContactText(std::size_t characters);

// The text goes on the line and comes back through testing::MinimodemEncode and
// MinimodemDecode (tests/modem/minimodem_baudot.h), which both decoders read alike.

}  // namespace stentor::bench
