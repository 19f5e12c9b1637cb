#include "contactlog/adif_reader.h"

#include <cctype>

namespace stentor {
namespace {

char UpperChar(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// A data specifier at text[at] == '<': "<NAME>" or "<NAME:LENGTH[:TYPE]>". False when it
// is neither.
struct Specifier {
  std::string_view name;
  bool hasLength = false;
  std::size_t length = 0;
  std::size_t valueAt = 0;  // just after the '>'
};

bool ParseSpecifier(std::string_view text, std::size_t at, Specifier* spec) {
  const std::size_t close = text.find('>', at + 1);
  if (close == std::string_view::npos) return false;
  const std::string_view inside = text.substr(at + 1, close - at - 1);
  const std::size_t colon = inside.find(':');
  spec->name = inside.substr(0, colon);
  spec->valueAt = close + 1;
  if (spec->name.empty() || spec->name.find('<') != std::string_view::npos) return false;
  if (colon == std::string_view::npos) return true;
  std::string_view digits = inside.substr(colon + 1);
  digits = digits.substr(0, digits.find(':'));
  if (digits.empty() || digits.size() > 9) return false;
  std::size_t length = 0;
  for (char c : digits) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  spec->hasLength = true;
  spec->length = length;
  return true;
}

}  // namespace

bool AdifNameIs(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (UpperChar(name[i]) != upper[i]) return false;
  }
  return true;
}

namespace {

// How far a header may run before the text counts as having none.
constexpr std::size_t kLongestHeader = 1 << 20;

// The offset just after "<EOH>" in the text, or npos.
std::size_t AfterHeaderEnd(std::string_view text) {
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (AdifNameIs(text.substr(at + 1, 4), "EOH>")) return at + 5;
  }
  return std::string_view::npos;
}

}  // namespace

void AdifRecordReader::Feed(std::string_view piece) {
  pending_.append(piece);
  if (!FindStart(false)) return;
  pending_.erase(0, ReadRecords(0));
}

void AdifRecordReader::Finish() {
  FindStart(true);
  ReadRecords(0);
  pending_.clear();
}

bool AdifRecordReader::FindStart(bool final) {
  if (started_) return true;
  if (pending_.empty() && !final) return false;
  if (!pending_.empty() && pending_.front() != '<') {
    const std::size_t after = AfterHeaderEnd(pending_);
    if (after == std::string::npos && !final && pending_.size() < kLongestHeader) return false;
    if (after != std::string::npos) pending_.erase(0, after);
  }
  started_ = true;
  return true;
}

std::size_t AdifRecordReader::ReadRecords(std::size_t from) {
  const std::string_view text = pending_;
  std::size_t end = from;
  fields_.clear();
  std::size_t at = text.find('<', from);
  while (at != std::string_view::npos) {
    Specifier spec;
    if (!ParseSpecifier(text, at, &spec)) {
      at = text.find('<', at + 1);
      continue;
    }
    std::size_t next = spec.valueAt;
    if (spec.hasLength) {
      const std::string_view value = text.substr(spec.valueAt, spec.length);
      fields_.push_back({spec.name, value});
      next = spec.valueAt + value.size();
    } else if (AdifNameIs(spec.name, "EOR")) {
      if (!fields_.empty()) record_(fields_);
      fields_.clear();
      end = next;
    } else if (AdifNameIs(spec.name, "EOH")) {
      fields_.clear();
      end = next;
    }
    at = text.find('<', next);
  }
  fields_.clear();
  return end;
}

void ForEachAdifRecord(std::string_view text, const AdifRecordReader::RecordHandler& record) {
  AdifRecordReader reader(record);
  reader.Feed(text);
  reader.Finish();
}

}  // namespace stentor
