#include "contact_steps.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "far_station.h"
#include "key_sequences.h"

namespace stentor::screenshot {
namespace {

using Kind = ContactStep::Kind;

constexpr int kFunctionKeys = 12;

struct NamedKey {
  std::string_view name;
  std::string_view bytes;
};
constexpr std::array<NamedKey, 3> kPlainKeys = {{
    {"Enter", e2e::keys::kEnter},
    {"Esc", e2e::keys::kEsc},
    {"Del", e2e::keys::kDelete},
}};

struct Modifier {
  std::string_view prefix;
  unsigned mods;
};
constexpr std::array<Modifier, 3> kModifiers = {{
    {"Alt-", e2e::keys::kAlt},
    {"Ctrl-", e2e::keys::kCtrl},
    {"", e2e::keys::kNoMod},
}};

std::optional<int> FunctionKey(std::string_view name) {
  if (!name.starts_with('F')) return std::nullopt;
  int number = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + 1, end, number);
  if (error != std::errc() || stop != end || number < 1 || number > kFunctionKeys) {
    return std::nullopt;
  }
  return number;
}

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

class ContactPlayer {
 public:
  ContactPlayer(e2e::PtySession& session, e2e::LinePty& line, std::chrono::milliseconds timeout)
      : session_(session), line_(line), timeout_(timeout) {}

  bool Play(const ContactStep& step) {
    switch (step.kind) {
      case Kind::kReceive:
        line_.Write(farStation_.Encode(step.text));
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
  bool WaitSent(std::string_view text) {
    const std::string bytes = FarStation(FarStation::kLtrs).Encode(text);
    return session_.WaitUntil(
               [&] { return line_.Received().find(bytes, sentFrom_) != std::string::npos; },
               timeout_) &&
           Consume(bytes);
  }
  // Later waits look past what this one found.
  bool Consume(const std::string& bytes) {
    sentFrom_ = line_.Received().find(bytes, sentFrom_) + bytes.size();
    return true;
  }

  e2e::PtySession& session_;
  e2e::LinePty& line_;
  std::chrono::milliseconds timeout_;
  FarStation farStation_;
  std::size_t sentFrom_ = 0;
};

}  // namespace

std::string KeyBytes(std::string_view name) {
  for (const NamedKey& key : kPlainKeys) {
    if (key.name == name) return std::string(key.bytes);
  }
  if (name == "Alt-X") return e2e::keys::Alt('x');
  for (const Modifier& modifier : kModifiers) {
    if (!name.starts_with(modifier.prefix)) continue;
    if (const std::optional<int> number = FunctionKey(name.substr(modifier.prefix.size()))) {
      return e2e::keys::F(*number, modifier.mods);
    }
  }
  throw std::invalid_argument("no key named \"" + std::string(name) + "\"");
}

void PlayContact(e2e::PtySession& session, e2e::LinePty& line, std::span<const ContactStep> steps,
                 std::chrono::milliseconds timeout) {
  ContactPlayer player(session, line, timeout);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!player.Play(steps[i])) {
      throw std::runtime_error(Describe(steps[i], i) + " did not complete" +
                               (session.Running() ? "" : " (the program has ended)") + "\n" +
                               session.Dump());
    }
  }
}

}  // namespace stentor::screenshot
