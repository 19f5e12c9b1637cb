#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "contactlog/adif_reader.h"

namespace stentor {

// The last contact with a call, kept small (a log holds many): its date as YYYYMMDD, its time
// as HHMMSS (0 when the file had none that reads), and its band's number (BandNumber; 0 when
// the file did not say).
struct WorkedEntry {
  std::uint32_t date = 0;
  std::uint32_t time = 0;
  std::uint8_t band = 0;

  std::string DateText() const;       // "2025-11-05"
  std::string TimeText() const;       // "18:30"
  std::string_view BandText() const;  // "20m", or empty
};

// The calls already in the log, each with its latest contact. Calls compare in capitals.
class WorkedIndex {
 public:
  // Keeps the contact when it is the call's first or later than the one kept. date is ADIF's
  // YYYYMMDD, time HHMM or HHMMSS, band a band's name (any case) or empty.
  void Add(std::string_view call, std::string_view date, std::string_view time,
           std::string_view band);
  // The latest contact with the call, or null when it was never worked.
  const WorkedEntry* Find(std::string_view call) const;
  std::size_t Size() const { return calls_.size(); }

  // A record's fields (AdifRecordReader) that hold a CALL: the band is BAND, else the band
  // that FREQ lies in.
  void AddRecord(std::string_view call, std::string_view date, std::string_view time,
                 std::string_view band, std::string_view freq);
  // A reader that adds every record it reads (fed with a file's text piece by piece).
  AdifRecordReader Reader();
  // Every record of an ADIF file's text.
  void AddAdif(std::string_view text);

 private:
  std::unordered_map<std::string, WorkedEntry> calls_;
};

}  // namespace stentor
