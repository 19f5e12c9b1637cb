#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stentor {

// The last contact with a call: its date (YYYYMMDD), time (HHMMSS, or as short as the file
// had it) and band ("20m"; empty when the file did not say).
struct WorkedEntry {
  std::string Date;
  std::string Time;
  std::string Band;
};

// The calls already in the log, each with its latest contact. Calls compare in capitals.
class WorkedIndex {
 public:
  // Keeps the contact when it is the call's first or later than the one kept.
  void Add(std::string_view call, std::string_view date, std::string_view time,
           std::string_view band);
  // The latest contact with the call, or null when it was never worked.
  const WorkedEntry* Find(std::string_view call) const;
  std::size_t Size() const { return calls_.size(); }

  // Every record of an ADIF file's text (ForEachAdifRecord) that has a CALL; the band is
  // BAND, else the band that FREQ lies in.
  void AddAdif(std::string_view text);

 private:
  std::unordered_map<std::string, WorkedEntry> calls_;
};

}  // namespace stentor
