#pragma once

#include <string>
#include <string_view>

namespace stentor {

// Text as it may be written to the user's normal screen: every control character (C0, DEL,
// and C1 written as UTF-8) and every byte that is not part of valid UTF-8 is shown escaped as
// \xNN, so that text from a file or the configuration cannot move the cursor, set the
// window's title or be cut short by a NUL. A backslash stays as it is.
std::string ShownText(std::string_view text);

}  // namespace stentor
