#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace stentor::e2e {

// An ADIF file (.adi) as a test reads it back, kept apart from the program's own reader:
// the header's fields, then each record's, by name in capitals.
struct AdifText {
  using Fields = std::map<std::string, std::string>;
  std::string preamble;  // the text before the first field
  Fields header;
  std::vector<Fields> records;
  // What does not hold in the file as the program writes it, empty when all does: every
  // value is LENGTH bytes of ASCII 32 to 126 followed by a blank, every record ends with
  // <EOR> and a CR LF, and a name appears once per record.
  std::string problem;
};

AdifText ParseAdif(std::string_view text);

}  // namespace stentor::e2e
