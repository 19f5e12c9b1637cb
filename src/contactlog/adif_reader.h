#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stentor {

// One field of a record as it stands in the file: the name as written (any case) and the
// value, LENGTH bytes after the data specifier.
struct AdifFieldView {
  std::string_view name;
  std::string_view value;
};

// Reads the records of an ADIF file (.adi) from its text, given whole or piece by piece: a
// header, when the text does not start with '<', runs to <EOH>; each record runs to <EOR>.
// Lengths count bytes; a data specifier that does not parse is skipped, and a value cut short
// by the end of the text is taken as far as it goes. Fields after the last <EOR> belong to no
// record, and a record with no fields is none. The views a record is given last only for the
// call.
class AdifRecordReader {
 public:
  using RecordHandler = std::function<void(std::span<const AdifFieldView>)>;

  explicit AdifRecordReader(RecordHandler record) : record_(std::move(record)) {}

  // The next piece of the text: every record it completes goes to the handler.
  void Feed(std::string_view piece);
  // The end of the text.
  void Finish();

 private:
  // Reads records from pending_ at from on; returns where the last one read ended (from when
  // none did), so that a record cut by the end of a piece is read again with the next.
  std::size_t ReadRecords(std::size_t from);
  // Where the records start, once that is known: after the header, if there is one.
  bool FindStart(bool final);

  RecordHandler record_;
  std::string pending_;
  std::vector<AdifFieldView> fields_;
  bool started_ = false;
};

// Every record of a whole text.
void ForEachAdifRecord(std::string_view text, const AdifRecordReader::RecordHandler& record);

// Names compare without regard to case ("call" is CALL).
bool AdifNameIs(std::string_view name, std::string_view upper);

}  // namespace stentor
