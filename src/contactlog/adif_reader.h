#pragma once

#include <functional>
#include <span>
#include <string_view>

namespace stentor {

// One field of a record as it stands in the file: the name as written (any case) and the
// value, LENGTH bytes after the data specifier.
struct AdifFieldView {
  std::string_view name;
  std::string_view value;
};

// Goes through the records of an ADIF file's text (.adi): a header, when the text does not
// start with '<', runs to <EOH>; each record runs to <EOR>. Lengths count bytes; a data
// specifier that does not parse is skipped, and a value cut short by the end of the text is
// taken as far as it goes. Fields after the last <EOR> belong to no record, and a record with
// no fields is none.
void ForEachAdifRecord(std::string_view text,
                       const std::function<void(std::span<const AdifFieldView>)>& record);

// Names compare without regard to case ("call" is CALL).
bool AdifNameIs(std::string_view name, std::string_view upper);

}  // namespace stentor
