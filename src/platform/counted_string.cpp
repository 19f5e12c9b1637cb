#include "platform/counted_string.h"

#include <algorithm>
#include <cstring>

namespace stentor {

void CountedString::Append(std::string_view text) {
  const std::size_t room = kCapacity - length_;
  const std::size_t take = std::min(room, text.size());
  if (take == 0) return;  // an empty view may have no data at all, and memcpy wants some
  std::memcpy(bytes_.data() + length_, text.data(), take);
  length_ = static_cast<std::uint8_t>(length_ + take);
}

void CountedString::AppendByte(std::uint8_t byte) {
  if (length_ < kCapacity) bytes_[length_++] = byte;
}

void CountedString::Insert(std::size_t position, std::string_view text) {
  if (position < 1) position = 1;
  if (position > length_ + 1u) position = length_ + 1u;
  std::string whole(View().substr(0, position - 1));
  whole.append(text);
  whole.append(View().substr(position - 1));
  length_ = 0;
  Append(whole);
}

void CountedString::Delete(std::size_t position, std::size_t count) {
  if (position < 1 || position > length_ || count == 0) return;
  const std::size_t start = position - 1;
  const std::size_t removed = std::min(count, length_ - start);
  std::memmove(bytes_.data() + start, bytes_.data() + start + removed, length_ - start - removed);
  length_ = static_cast<std::uint8_t>(length_ - removed);
}

void CountedString::Truncate(std::size_t length) {
  if (length < length_) length_ = static_cast<std::uint8_t>(length);
}

std::size_t CountedString::Find(std::string_view needle) const {
  if (needle.empty()) return 0;
  const auto at = View().find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace stentor
