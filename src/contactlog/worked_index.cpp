#include "contactlog/worked_index.h"

#include <cctype>
#include <charconv>

#include "contactlog/adif_reader.h"
#include "contactlog/band_plan.h"

namespace stentor {
namespace {

std::string Key(std::string_view call) {
  while (!call.empty() && call.front() == ' ') call.remove_prefix(1);
  while (!call.empty() && call.back() == ' ') call.remove_suffix(1);
  std::string key(call);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string BandFromFreq(std::string_view freq) {
  double mhz = 0;
  const auto result = std::from_chars(freq.data(), freq.data() + freq.size(), mhz);
  if (result.ec != std::errc()) return {};
  return std::string(BandOf(mhz));
}

}  // namespace

void WorkedIndex::Add(std::string_view call, std::string_view date, std::string_view time,
                      std::string_view band) {
  std::string key = Key(call);
  if (key.empty()) return;
  auto [it, fresh] = calls_.try_emplace(std::move(key));
  WorkedEntry& entry = it->second;
  if (!fresh && (date < entry.Date || (date == entry.Date && time < entry.Time))) return;
  entry.Date = date;
  entry.Time = time;
  entry.Band = Lower(band);
}

const WorkedEntry* WorkedIndex::Find(std::string_view call) const {
  const auto it = calls_.find(Key(call));
  return it == calls_.end() ? nullptr : &it->second;
}

void WorkedIndex::AddAdif(std::string_view text) {
  ForEachAdifRecord(text, [this](std::span<const AdifFieldView> fields) {
    std::string_view call, date, time, band, freq;
    for (const AdifFieldView& f : fields) {
      if (AdifNameIs(f.name, "CALL"))
        call = f.value;
      else if (AdifNameIs(f.name, "QSO_DATE"))
        date = f.value;
      else if (AdifNameIs(f.name, "TIME_ON"))
        time = f.value;
      else if (AdifNameIs(f.name, "BAND"))
        band = f.value;
      else if (AdifNameIs(f.name, "FREQ"))
        freq = f.value;
    }
    if (call.empty()) return;
    if (band.empty() && !freq.empty()) {
      Add(call, date, time, BandFromFreq(freq));
    } else {
      Add(call, date, time, band);
    }
  });
}

}  // namespace stentor
