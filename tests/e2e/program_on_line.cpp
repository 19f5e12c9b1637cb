#include "program_on_line.h"

#include "example_config.h"

namespace stentor::e2e {

ProgramOnLine::ProgramOnLine(const std::filesystem::path& binary, std::string ini,
                             const std::map<std::string, std::string>& values, PtyOptions options,
                             const LineReach& reach)
    : dir_("stentor-line") {
  std::map<std::string, std::string> all = values;
  all.insert_or_assign("com1", reach ? reach(line_) : line_.SlavePath());
  dir_.WriteIni(WithValues(std::move(ini), all));
  options.binary = binary.string();
  options.workingDir = dir_.Path();
  session_ = std::make_unique<PtySession>(std::move(options));
  session_->Attach(line_);
}

bool ProgramOnLine::FirstScreen() {
  PtySession& s = *session_;
  return s.WaitForText(1, "Alt-X eXit") && s.WaitForText(25, "F1-DXcall F2-MyCall") &&
         s.WaitUntil([&] {
           return s.Cursor() == Position{21, 2};
         }) &&
         ClockShown(s);
}

bool ClockShown(PtySession& session) {
  return session.WaitUntil([&] { return session.Text(2, 34, 3).find(':') == 2; });
}

void ProgramOnLine::Play(std::string_view text) {
  line_.Write(far_.AsFarStation(baudot::DecodeUtf8(text)));
}

void ProgramOnLine::PlayBytes(std::string_view bytes) {
  far_.Sent(bytes);
  line_.Write(bytes);
}

bool ProgramOnLine::Barrier() {
  const std::string before = ActivityMark();
  line_.Write(std::string(1, static_cast<char>(far_.Shift())));
  return session_->WaitUntil([&] { return ActivityMark() != before; });
}

}  // namespace stentor::e2e
