#include "contact_steps.h"

#include <array>
#include <stdexcept>
#include <string>

#include "baudot_codes.h"
#include "key_names.h"

namespace stentor::screenshot {
namespace {

using Kind = ContactStep::Kind;

bool RowShows(const e2e::PtySession& session, int row, std::string_view text) {
  if (row != 0) return session.RowText(row).find(text) != std::string::npos;
  for (int r = 1; r <= session.Rows(); ++r) {
    if (session.RowText(r).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Describe(const ContactStep& step, std::size_t index) {
  constexpr std::array<std::string_view, 6> kNames = {"receive",     "type",      "key",
                                                      "wait screen", "wait gone", "wait sent"};
  std::string text;
  for (const char c : step.text) {
    text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return "step " + std::to_string(index + 1) + " (" +
         std::string(kNames[static_cast<std::size_t>(step.kind)]) + " \"" + text + "\"" +
         (step.row != 0 ? " on row " + std::to_string(step.row) : std::string()) + ")";
}

std::string KeyBytes(std::string_view name) {
  if (std::optional<std::string> bytes = e2e::KeyBytes(name)) return *bytes;
  throw std::invalid_argument("no key named \"" + std::string(name) + "\"");
}

class ContactPlayer {
 public:
  ContactPlayer(e2e::ProgramOnLine& run, std::chrono::milliseconds timeout)
      : run_(run), session_(run.Session()), timeout_(timeout) {}

  bool Play(const ContactStep& step) {
    switch (step.kind) {
      case Kind::kReceive:
        run_.Play(step.text);
        return true;
      case Kind::kType:
        session_.Send(step.text);
        return true;
      case Kind::kKey:
        session_.Send(KeyBytes(step.text));
        return true;
      case Kind::kWaitScreen:
        return session_.WaitUntil([&] { return RowShows(session_, step.row, step.text); },
                                  timeout_);
      case Kind::kWaitGone:
        return session_.WaitUntil([&] { return !RowShows(session_, step.row, step.text); },
                                  timeout_);
      case Kind::kWaitSent:
        return WaitSent(step.text);
    }
    return false;
  }

 private:
  // Later waits look past what this one found.
  bool WaitSent(std::string_view text) {
    const std::string bytes =
        e2e::baudot::Sender(e2e::baudot::kLtrs).AsProgram(e2e::baudot::DecodeUtf8(text));
    const std::string& sent = run_.Line().Received();
    std::size_t found = std::string::npos;
    const bool seen = session_.WaitUntil(
        [&] { return (found = sent.find(bytes, sentFrom_)) != std::string::npos; }, timeout_);
    if (seen) sentFrom_ = found + bytes.size();
    return seen;
  }

  e2e::ProgramOnLine& run_;
  e2e::PtySession& session_;
  std::chrono::milliseconds timeout_;
  std::size_t sentFrom_ = 0;
};

}  // namespace

void PlayContact(e2e::ProgramOnLine& run, std::span<const ContactStep> steps,
                 std::chrono::milliseconds timeout) {
  ContactPlayer player(run, timeout);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!player.Play(steps[i])) {
      throw std::runtime_error(Describe(steps[i], i) + " did not complete" +
                               (run.Session().Running() ? "" : " (the program has ended)") + "\n" +
                               run.Session().Dump());
    }
  }
}

}  // namespace stentor::screenshot
