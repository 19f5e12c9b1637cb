#include "config/ini_lines.h"

#include <cstring>
#include <new>

#include "config/ini_text.h"
#include "platform/dos_text_file.h"

namespace stentor {

IniLines::IniLines(Dos& dos) : dos_(dos), slots_(std::make_unique<StoredLine[]>(kCapacity)) {}

IniLines::~IniLines() = default;

bool IniLines::LoadLines(std::string_view fileName) {
  DosTextFile file(dos_);
  file.Assign(fileName);
  file.Reset();
  if (dos_.IoResult() != 0) return false;
  bool cut = false;
  const std::string bytes = file.ReadBytes(kLimitBytes, cut);
  dos_.IoCheck("LoadLines");
  file.Close();
  dos_.IoCheck("LoadLines");
  IniText text = SplitIniText(bytes, Glyphs());
  text.notes.cut = cut;
  ClearLines();
  for (const CountedString& line : text.lines) AddLine(line);
  notes_ = text.notes;
  return true;
}

// Code page 866 for a UTF-8 file, built the first time one is read.
const Cp866& IniLines::Glyphs() {
  if (!cp866_) cp866_ = std::make_unique<Cp866>(Cp866::Load());
  return *cp866_;
}

void IniLines::ClearLines() {
  for (int line = 1; line <= count_; ++line) FreeLine(line);
  count_ = 0;
}

void IniLines::AddLine(const CountedString& text) {
  if (count_ >= kCapacity) return;
  ++count_;
  Slot(count_).reset();
  SetLine(count_, text);
}

CountedString IniLines::GetLine(int lineNumber) const {
  return CountedString(LineView(lineNumber));
}

std::string_view IniLines::LineView(int lineNumber) const {
  if (IsOutOfRange(lineNumber) || !Slot(lineNumber)) return {};
  const std::uint8_t* stored = Slot(lineNumber).get();
  return {reinterpret_cast<const char*>(stored + 1), stored[0]};
}

void IniLines::SetLine(int lineNumber, const CountedString& text) {
  if (IsOutOfRange(lineNumber)) return;
  FreeLine(lineNumber);
  if (text.Empty()) return;
  StoredLine copy;
  try {
    copy.reset(new std::uint8_t[text.Length() + 1]);
  } catch (const std::bad_alloc&) {
    dos_.RunError(dos_error::kHeapOverflow, "SetLine");
  }
  copy[0] = static_cast<std::uint8_t>(text.Length());
  std::memcpy(copy.get() + 1, text.Data(), text.Length());
  Slot(lineNumber) = std::move(copy);
}

void IniLines::FreeLine(int lineNumber) {
  if (!IsOutOfRange(lineNumber)) Slot(lineNumber).reset();
}

bool IniLines::IsOutOfRange(int lineNumber) const {
  return lineNumber > count_ || lineNumber <= 0;
}

bool IniLines::HoldsCopy(int lineNumber) const {
  return !IsOutOfRange(lineNumber) && Slot(lineNumber) != nullptr;
}

}  // namespace stentor
