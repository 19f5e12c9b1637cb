#include "contactlog/worked_index.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <span>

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

// The digits as a number; 0 when the text is not all digits of the given sizes.
std::uint32_t Digits(std::string_view text, std::size_t size, std::size_t otherSize = 0) {
  if (text.size() != size && (otherSize == 0 || text.size() != otherSize)) return 0;
  std::uint32_t value = 0;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return 0;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return text.size() == 4 && otherSize != 0 ? value * 100 : value;
}

int BandFromFreq(std::string_view freq) {
  double mhz = 0;
  const auto result = std::from_chars(freq.data(), freq.data() + freq.size(), mhz);
  if (result.ec != std::errc()) return 0;
  return BandNumber(BandOf(mhz));
}

}  // namespace

std::string WorkedEntry::DateText() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", date / 10000 % 10000, date / 100 % 100,
                date % 100);
  return text;
}

std::string WorkedEntry::TimeText() const {
  char text[8];
  std::snprintf(text, sizeof text, "%02u:%02u", time / 10000 % 100, time / 100 % 100);
  return text;
}

std::string_view WorkedEntry::BandText() const {
  return BandName(band);
}

void WorkedIndex::Add(std::string_view call, std::string_view date, std::string_view time,
                      std::string_view band) {
  std::string key = Key(call);
  if (key.empty()) return;
  const WorkedEntry contact{Digits(date, 8), Digits(time, 6, 4),
                            static_cast<std::uint8_t>(BandNumber(band))};
  auto [it, fresh] = calls_.try_emplace(std::move(key), contact);
  WorkedEntry& kept = it->second;
  if (fresh || contact.date > kept.date || (contact.date == kept.date && contact.time >= kept.time))
    kept = contact;
}

const WorkedEntry* WorkedIndex::Find(std::string_view call) const {
  const auto it = calls_.find(Key(call));
  return it == calls_.end() ? nullptr : &it->second;
}

void WorkedIndex::AddRecord(std::string_view call, std::string_view date, std::string_view time,
                            std::string_view band, std::string_view freq) {
  if (call.empty()) return;
  if (band.empty() && !freq.empty()) {
    Add(call, date, time, BandName(BandFromFreq(freq)));
  } else {
    Add(call, date, time, band);
  }
}

AdifRecordReader WorkedIndex::Reader() {
  return AdifRecordReader([this](std::span<const AdifFieldView> fields) {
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
    AddRecord(call, date, time, band, freq);
  });
}

void WorkedIndex::AddAdif(std::string_view text) {
  AdifRecordReader reader = Reader();
  reader.Feed(text);
  reader.Finish();
}

}  // namespace stentor
