#include "shell/contact_entry.h"

#include <cstdio>

#include "shell/screen_layout.h"

namespace stentor {
namespace {

constexpr std::string_view kDefaultRst = "599";
constexpr std::uint8_t kCallAttr = 0x0C;        // row 2's call, light red
constexpr std::uint8_t kWorkedCallAttr = 0x0E;  // a call worked before, yellow
constexpr std::uint8_t kNoticeAttr = 0x4F;      // white on red
constexpr std::uint8_t kRow1Attr = 0x70;
constexpr std::uint8_t kWorkedNoteAttr = 0x0E;
constexpr std::uint8_t kNewNoteAttr = 0x0A;
constexpr std::uint8_t kFailureNoteAttr = 0x4F;

std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  if (text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

}  // namespace

void ContactEntry::Start() {
  const ContactLogSettings& settings = state_.config.log;
  clock_.SetUtc(settings.utc);
  log_ = std::make_unique<ContactLog>(dos_.CurrentDirectory() / settings.adifFile,
                                      settings.firstNumber);
  if (!log_->Load(&loadProblem_)) ShowNotice(true);
}

ContactDraft ContactEntry::NewDraft() const {
  ContactDraft draft;
  draft.call = state_.DxCall;
  draft.rstSent = rstSent_;
  draft.rstRcvd = kDefaultRst;
  return draft;
}

void ContactEntry::LogContact() {
  if (!log_) return;
  const CivilTime opened = clock_.Utc();
  ContactDraft draft = NewDraft();
  const auto noteFor = [this](std::string_view call) { return NoteFor(call); };
  std::optional<WindowNote> failure;
  if (!loadProblem_.empty()) {
    failure = WindowNote{"Log not read at start: " + loadProblem_, kFailureNoteAttr};
  }
  while (window_.Edit(draft, noteFor, failure)) {
    if (draft.call.Empty()) {
      failure =
          WindowNote{"Not logged: a contact needs the other station's call", kFailureNoteAttr};
      continue;
    }
    Contact contact = ContactOf(draft, opened);
    std::string problem;
    if (log_->Append(contact, contact.end, &problem)) {
      rstSent_ = draft.rstSent.Empty() ? CountedString(kDefaultRst) : draft.rstSent;
      start_.reset();
      ShowNotice(false);
      break;
    }
    ShowNotice(true);
    failure = WindowNote{"Not logged: " + problem, kFailureNoteAttr};
  }
  window_.Close();
  console_.RaiseWindow(windows_.RxWindow);
  MarkCall();
}

Contact ContactEntry::ContactOf(const ContactDraft& draft, const CivilTime& opened) const {
  Contact contact;
  contact.call = draft.call.Str();
  contact.end = clock_.Utc();
  contact.start = start_.value_or(opened);
  contact.rstSent = draft.rstSent.Str();
  contact.rstRcvd = draft.rstRcvd.Str();
  contact.name = draft.name.Str();
  contact.qth = draft.qth.Str();
  contact.comment = draft.comment.Str();
  contact.serial = log_->NextNumber();
  contact.stationCall = state_.MyCall.Str();
  contact.myGrid = state_.config.MyQraloc.Str();
  contact.txPower = state_.config.MyPower.Str();
  if (frequency_) contact.frequencyMhz = frequency_();
  return contact;
}

WindowNote ContactEntry::NoteFor(std::string_view call) const {
  const WorkedEntry* worked = log_ ? log_->WorkedBefore(call) : nullptr;
  if (call.empty()) return {};
  if (worked == nullptr) return {"New call", kNewNoteAttr};
  std::string text = "Worked before: " + worked->DateText() + " " + worked->TimeText() + "z";
  if (!worked->BandText().empty()) text += " " + std::string(worked->BandText());
  return {text, kWorkedNoteAttr};
}

void ContactEntry::CallEntered() {
  start_ = clock_.Utc();
  callShown_ = true;
  MarkCall();
}

void ContactEntry::MarkCall() {
  if (!callShown_) return;
  const bool worked = log_ && log_->WorkedBefore(state_.DxCall.View()) != nullptr;
  PokeField(console_, state_.DxCall.View(), 2, status_cells::kDxCallColumn,
            status_cells::kDxCallLast, worked ? kWorkedCallAttr : kCallAttr);
}

void ContactEntry::Watch(bool pttOn) {
  if (pttOn && !lastPtt_ && !start_) start_ = clock_.Utc();
  lastPtt_ = pttOn;
}

ExchangeValues ContactEntry::Exchange() {
  ExchangeValues values;
  values.rst = rstSent_.Str();
  values.nr = Digits(log_ ? log_->NextNumber() : state_.config.log.firstNumber, 3);
  const TimeOfDay utc = clock_.Utc().time;
  values.utc = Digits(utc.hour, 2) + Digits(utc.minute, 2);
  return values;
}

void ContactEntry::ShowNotice(bool failed) {
  if (failed) {
    console_.PokeText(kNotice, 1, kNoticeColumn, kNoticeAttr);
  } else {
    console_.PokeText(std::string(kNotice.size(), ' '), 1, kNoticeColumn, kRow1Attr);
  }
}

}  // namespace stentor
