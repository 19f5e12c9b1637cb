#include "platform/terminal/key_sequence.h"

#include <algorithm>
#include <array>

#include "platform/terminal/utf8.h"

namespace stentor {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::size_t kLongestSequence = 64;  // a longer "sequence" is noise
constexpr int kFields = 8;
constexpr int kSubFields = 4;
constexpr int kLargestNumber = 1'000'000;
constexpr char32_t kPrivateUseFirst = 57344;  // kitty's numbers for keys that are not text

// The parameters of a CSI sequence: fields separated by ';', sub-fields by ':'.
class CsiParams {
 public:
  CsiParams() {
    for (auto& field : values_) field.fill(-1);
  }
  // Parses the parameter bytes; false when there are more fields than we keep.
  void Add(std::uint8_t byte) {
    if (byte == ';') {
      ++field_;
      sub_ = 0;
    } else if (byte == ':') {
      ++sub_;
    } else if (byte >= '0' && byte <= '9' && field_ < kFields && sub_ < kSubFields) {
      int& v = values_[static_cast<std::size_t>(field_)][static_cast<std::size_t>(sub_)];
      v = std::min(kLargestNumber, std::max(v, 0) * 10 + (byte - '0'));
    }
  }
  // The value, or fallback when absent or empty.
  int Get(int field, int sub, int fallback) const {
    if (field >= kFields || sub >= kSubFields) return fallback;
    const int v = values_[static_cast<std::size_t>(field)][static_cast<std::size_t>(sub)];
    return v < 0 ? fallback : v;
  }

 private:
  std::array<std::array<int, kSubFields>, kFields> values_{};
  int field_ = 0;
  int sub_ = 0;
};

struct Csi {
  std::uint8_t prefix = 0;  // '<', '=', '>' or '?' right after CSI; 0 for none
  CsiParams params;
  std::uint8_t final = 0;
};

FrontMatch Complete(std::size_t length, ParsedInput input) {
  return {Match::Complete, length, input};
}
FrontMatch Partial() {
  return {Match::Partial, 0, {}};
}
FrontMatch NoMatch() {
  return {Match::None, 0, {}};
}
// A sequence broken after length bytes (a byte that cannot be in it): all of those go.
FrontMatch Broken(std::size_t length) {
  return {Match::None, length, {}};
}

ParsedInput KeyInput(KeyReport key) {
  ParsedInput input;
  input.kind = ParsedInput::Kind::Key;
  input.key = key;
  return input;
}

ParsedInput Named(NamedKey named, std::uint8_t mods = 0) {
  KeyReport key;
  key.named = named;
  key.mods = mods;
  return KeyInput(key);
}

ParsedInput Text(char32_t c, std::uint8_t mods = 0) {
  KeyReport key;
  key.key = c;
  key.text[0] = c;
  key.textLength = 1;
  key.mods = mods;
  return KeyInput(key);
}

ParsedInput CtrlText(char32_t c) {
  KeyReport key;
  key.key = c;
  key.mods = key_mods::kCtrl;
  return KeyInput(key);
}

// A control byte as the key that sends it.
ParsedInput ControlKey(std::uint8_t b) {
  switch (b) {
    case 0x00:
      return CtrlText(U' ');
    case 0x08:
    case kDel:
      return Named(NamedKey::Backspace);
    case 0x09:
      return Named(NamedKey::Tab);
    case 0x0D:
      return Named(NamedKey::Enter);
    case kEsc:
      return Named(NamedKey::Escape);
    case 0x1C:
      return CtrlText(U'\\');
    case 0x1D:
      return CtrlText(U']');
    case 0x1E:
      return CtrlText(U'^');
    case 0x1F:
      return CtrlText(U'_');
    default:
      return CtrlText(static_cast<char32_t>(U'a' + (b - 1)));
  }
}

FrontMatch MatchText(std::span<const std::uint8_t> bytes) {
  const Utf8Read read = ReadUtf8(bytes);
  if (read.status == Utf8Read::Status::Incomplete) return Partial();
  if (read.status == Utf8Read::Status::Invalid) return NoMatch();
  return Complete(read.length, Text(read.codepoint));
}

// kitty's numbers for keys (CSI number u); below the private-use area a number is the key's
// character, but for a few control keys.
constexpr NamedKey KittyNamedKey(char32_t code) {
  switch (code) {
    case 57362:
      return NamedKey::Pause;
    case 57414:
      return NamedKey::KeypadEnter;
    case 57417:
      return NamedKey::Left;
    case 57418:
      return NamedKey::Right;
    case 57419:
      return NamedKey::Up;
    case 57420:
      return NamedKey::Down;
    case 57421:
      return NamedKey::PageUp;
    case 57422:
      return NamedKey::PageDown;
    case 57423:
      return NamedKey::Home;
    case 57424:
      return NamedKey::End;
    case 57425:
      return NamedKey::Insert;
    case 57426:
      return NamedKey::Delete;
    case 57427:
      return NamedKey::Begin;
    case 57441:
      return NamedKey::LeftShift;
    case 57442:
      return NamedKey::LeftCtrl;
    case 57443:
      return NamedKey::LeftAlt;
    case 57447:
      return NamedKey::RightShift;
    case 57448:
      return NamedKey::RightCtrl;
    case 57449:
      return NamedKey::RightAlt;
    case 57453:
      return NamedKey::AltGr;
    default:
      return NamedKey::Other;
  }
}

// The keypad's text keys in kitty's numbering: KP_0 to KP_9, then . / * - +, Enter, = ,.
constexpr char32_t KittyKeypadText(char32_t code) {
  constexpr char32_t kKp0 = 57399;
  constexpr std::array<char32_t, 7> kAfterDigits = {U'.', U'/', U'*', U'-', U'+', 0, U'='};
  if (code >= kKp0 && code < kKp0 + 10) return U'0' + (code - kKp0);
  if (code >= kKp0 + 10 && code < kKp0 + 17) return kAfterDigits[code - kKp0 - 10];
  if (code == 57416) return U',';
  return 0;
}

// The key a kitty key number (or an xterm modifyOtherKeys number) stands for.
KeyReport KeyForCode(char32_t code) {
  KeyReport key;
  switch (code) {
    case 8:
    case 127:
      key.named = NamedKey::Backspace;
      return key;
    case 9:
      key.named = NamedKey::Tab;
      return key;
    case 13:
      key.named = NamedKey::Enter;
      return key;
    case 27:
      key.named = NamedKey::Escape;
      return key;
    default:
      break;
  }
  if (code < kPrivateUseFirst) {
    key.key = code;
  } else if (const char32_t text = KittyKeypadText(code); text != 0) {
    key.key = text;
  } else {
    key.named = KittyNamedKey(code);
  }
  return key;
}

// The modifier field (field 1: "modifiers:event-type") of a key sequence.
void ApplyModifiers(KeyReport& key, const CsiParams& params) {
  const int value = params.Get(1, 0, -1);
  if (value < 0) return;
  key.modsGiven = true;
  key.mods = static_cast<std::uint8_t>(std::max(value - 1, 0) & 0xFF);
  const int action = params.Get(1, 1, 1);
  key.action = action == 2   ? KeyAction::Repeat
               : action == 3 ? KeyAction::Release
                             : KeyAction::Press;
}

ParsedInput KittyKey(const CsiParams& params) {
  KeyReport key = KeyForCode(static_cast<char32_t>(params.Get(0, 0, 0)));
  key.shifted = static_cast<char32_t>(params.Get(0, 1, 0));
  key.baseLayout = static_cast<char32_t>(params.Get(0, 2, 0));
  ApplyModifiers(key, params);
  for (int sub = 0; sub < kSubFields; ++sub) {
    const int c = params.Get(2, sub, 0);
    if (c > 0) key.text[key.textLength++] = static_cast<char32_t>(c);
  }
  key.escapeCode = true;
  return KeyInput(key);
}

// CSI number ~ : the VT220 editing and function keys.
NamedKey TildeKey(int number, KeyProfile profile, std::uint8_t& mods) {
  struct Entry {
    int number;
    NamedKey key;
  };
  static constexpr std::array<Entry, 21> kKeys = {{
      {1, NamedKey::Home},      {2, NamedKey::Insert},   {3, NamedKey::Delete}, {4, NamedKey::End},
      {5, NamedKey::PageUp},    {6, NamedKey::PageDown}, {7, NamedKey::Home},   {8, NamedKey::End},
      {11, NamedKey::F1},       {12, NamedKey::F2},      {13, NamedKey::F3},    {14, NamedKey::F4},
      {15, NamedKey::F5},       {17, NamedKey::F6},      {18, NamedKey::F7},    {19, NamedKey::F8},
      {20, NamedKey::F9},       {21, NamedKey::F10},     {23, NamedKey::F11},   {24, NamedKey::F12},
      {57427, NamedKey::Begin},
  }};
  // The Linux console's Shift-F1 to Shift-F10 send F11 to F20.
  static constexpr std::array<int, 10> kConsoleShifted = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  if (profile == KeyProfile::LinuxConsole || profile == KeyProfile::Rxvt) {
    const auto* it = std::find(kConsoleShifted.begin(), kConsoleShifted.end(), number);
    if (it != kConsoleShifted.end()) {
      mods |= key_mods::kShift;
      return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (it - kConsoleShifted.begin()));
    }
  }
  for (const Entry& e : kKeys) {
    if (e.number == number) return e.key;
  }
  return NamedKey::Other;
}

// The final letter of CSI 1;m X and SS3 X for cursor, editing and F1 to F4 keys.
NamedKey LetterKey(std::uint8_t final) {
  switch (final) {
    case 'A':
      return NamedKey::Up;
    case 'B':
      return NamedKey::Down;
    case 'C':
      return NamedKey::Right;
    case 'D':
      return NamedKey::Left;
    case 'E':
    case 'G':
      return NamedKey::Begin;
    case 'F':
      return NamedKey::End;
    case 'H':
      return NamedKey::Home;
    case 'P':
      return NamedKey::F1;
    case 'Q':
      return NamedKey::F2;
    case 'R':
      return NamedKey::F3;
    case 'S':
      return NamedKey::F4;
    case 'Z':
      return NamedKey::Tab;  // back-tab: Shift-Tab
    default:
      return NamedKey::None;
  }
}

ParsedInput EscapeCodeKey(KeyReport key, const CsiParams& params) {
  ApplyModifiers(key, params);
  key.escapeCode = true;
  return KeyInput(key);
}

// rxvt's modifier suffixes in place of '~': $ Shift, ^ Ctrl, @ Ctrl and Shift; 0 for none.
std::uint8_t RxvtSuffixMods(std::uint8_t final) {
  switch (final) {
    case '$':
      return key_mods::kShift;
    case '^':
      return key_mods::kCtrl;
    case '@':
      return key_mods::kCtrl | key_mods::kShift;
    default:
      return 0;
  }
}

ParsedInput RxvtKey(KeyReport key, std::uint8_t mods) {
  if (key.named == NamedKey::None) return {};
  key.mods = mods;
  key.modsGiven = true;
  key.escapeCode = true;
  return KeyInput(key);
}

ParsedInput Mouse(bool leftPress, int column, int row) {
  ParsedInput input;
  if (!leftPress) return input;
  input.kind = ParsedInput::Kind::LeftPress;
  input.column = column;
  input.row = row;
  return input;
}

constexpr int kMouseButtonBits = 0x03;
constexpr int kMouseMotion = 0x20;
constexpr int kMouseWheel = 0x40;
constexpr int kMouseModifierBits = 0x1C;

// An SGR report's button code: the button in the low bits, Shift, Alt and Ctrl above them,
// then motion, wheel and the extra buttons.
bool IsLeftPressCode(int code) {
  return (code & ~kMouseModifierBits) == 0;
}

ParsedInput InterpretCsi(const Csi& csi, KeyProfile profile) {
  const CsiParams& p = csi.params;
  ParsedInput reply;
  if (csi.prefix == '<' && (csi.final == 'M' || csi.final == 'm')) {
    return Mouse(csi.final == 'M' && IsLeftPressCode(p.Get(0, 0, 0)), p.Get(1, 0, 0),
                 p.Get(2, 0, 0));
  }
  if (csi.prefix == '?' && csi.final == 'u') {
    reply.kind = ParsedInput::Kind::KittyFlags;
    reply.value = p.Get(0, 0, 0);
    return reply;
  }
  if (csi.prefix == '?' && csi.final == 'c') {
    reply.kind = ParsedInput::Kind::DeviceAttributes;
    return reply;
  }
  if (csi.prefix != 0) return reply;
  if (csi.final == 'u') return KittyKey(p);
  KeyReport key;
  if (csi.final == '~') {
    const int number = p.Get(0, 0, 0);
    if (number == 27) {  // xterm's modifyOtherKeys: CSI 27 ; modifiers ; key ~
      key = KeyForCode(static_cast<char32_t>(p.Get(2, 0, 0)));
      return EscapeCodeKey(key, p);
    }
    std::uint8_t extra = 0;
    key.named = TildeKey(number, profile, extra);
    ParsedInput input = EscapeCodeKey(key, p);
    input.key.mods |= extra;
    return input;
  }
  if (const std::uint8_t mods = RxvtSuffixMods(csi.final); mods != 0) {
    std::uint8_t unused = 0;  // the suffixed forms name F11 and up as themselves
    key.named = TildeKey(p.Get(0, 0, 0), KeyProfile::Standard, unused);
    return RxvtKey(key, mods);
  }
  if (csi.final >= 'a' && csi.final <= 'd' && p.Get(0, 0, -1) < 0) {
    key.named = LetterKey(static_cast<std::uint8_t>(csi.final - 'a' + 'A'));
    return RxvtKey(key, key_mods::kShift);
  }
  key.named = LetterKey(csi.final);
  if (key.named == NamedKey::None) return reply;
  ParsedInput input = EscapeCodeKey(key, p);
  if (csi.final == 'Z') input.key.mods |= key_mods::kShift;
  return input;
}

// X10 mouse report: CSI M and three bytes, each 32 more than its value.
FrontMatch MatchX10Mouse(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kLength = 6;
  if (bytes.size() < kLength) return Partial();
  const int code = bytes[3] - 32;
  const bool leftPress =
      (code & kMouseButtonBits) == 0 && (code & (kMouseMotion | kMouseWheel)) == 0;
  return Complete(kLength, Mouse(leftPress, bytes[4] - 32, bytes[5] - 32));
}

// The Linux console's F1 to F5: CSI [ A to CSI [ E.
FrontMatch MatchConsoleFunctionKey(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return Partial();
  const std::uint8_t letter = bytes[3];
  if (letter < 'A' || letter > 'E') return Broken(3);
  const auto key = static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (letter - 'A'));
  ParsedInput input = Named(key);
  input.key.escapeCode = true;
  return Complete(4, input);
}

FrontMatch MatchCsi(std::span<const std::uint8_t> bytes, KeyProfile profile) {
  std::size_t i = 2;
  if (i >= bytes.size()) return Partial();
  if (bytes[i] == '[') return MatchConsoleFunctionKey(bytes);
  if (bytes[i] == 'M') return MatchX10Mouse(bytes);
  Csi csi;
  if (bytes[i] >= '<' && bytes[i] <= '?') csi.prefix = bytes[i++];
  bool intermediate = false;
  for (; i < bytes.size() && i < kLongestSequence; ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= 0x40 && b <= 0x7E) {
      csi.final = b;
      return Complete(i + 1, InterpretCsi(csi, profile));
    }
    if (b == '$' && csi.prefix == 0 && !intermediate) {  // rxvt: Shift with a ~ key
      csi.final = b;
      return Complete(i + 1, InterpretCsi(csi, profile));
    }
    if (b >= 0x20 && b <= 0x2F) {
      intermediate = true;
    } else if (b >= 0x30 && b <= 0x3F && !intermediate) {
      csi.params.Add(b);
    } else {
      return Broken(i);
    }
  }
  return i >= kLongestSequence ? Broken(i) : Partial();
}

// SS3 keys, with an optional modifier number before the letter (ESC O 5 P).
FrontMatch MatchSs3(std::span<const std::uint8_t> bytes) {
  // The keypad in application mode.
  static constexpr std::array<std::pair<std::uint8_t, char32_t>, 17> kKeypad = {{
      {'j', U'*'},
      {'k', U'+'},
      {'l', U','},
      {'m', U'-'},
      {'n', U'.'},
      {'o', U'/'},
      {'p', U'0'},
      {'q', U'1'},
      {'r', U'2'},
      {'s', U'3'},
      {'t', U'4'},
      {'u', U'5'},
      {'v', U'6'},
      {'w', U'7'},
      {'x', U'8'},
      {'y', U'9'},
      {'X', U'='},
  }};
  int modifier = -1;
  for (std::size_t i = 2; i < bytes.size() && i < kLongestSequence; ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      modifier = std::min(kLargestNumber, std::max(modifier, 0) * 10 + (b - '0'));
      continue;
    }
    if (b == ';') {
      modifier = -1;  // the modifier is the last number
      continue;
    }
    if (b < 0x40 || b > 0x7E) return Broken(i);
    KeyReport key;
    if (b >= 'a' && b <= 'd') {  // rxvt: Ctrl with an arrow
      key.named = LetterKey(static_cast<std::uint8_t>(b - 'a' + 'A'));
      return Complete(i + 1, RxvtKey(key, key_mods::kCtrl));
    }
    key.named = LetterKey(b);
    for (const auto& [letter, text] : kKeypad) {
      if (letter == b) return Complete(i + 1, Text(text));
    }
    if (b == 'M') key.named = NamedKey::KeypadEnter;
    if (key.named == NamedKey::None) return Complete(i + 1, ParsedInput{});
    if (modifier > 0) {
      key.modsGiven = true;
      key.mods = static_cast<std::uint8_t>((modifier - 1) & 0xFF);
    }
    key.escapeCode = true;
    return Complete(i + 1, KeyInput(key));
  }
  return bytes.size() >= kLongestSequence ? Broken(kLongestSequence) : Partial();
}

FrontMatch WithAlt(FrontMatch m) {
  m.input.key.mods |= key_mods::kAlt;
  m.length += 1;
  return m;
}

FrontMatch EscapeKey() {
  return Complete(1, Named(NamedKey::Escape));
}

// ESC and what follows it: CSI, SS3, or a key typed with Alt (xterm's Esc-prefixed Alt, and
// ESC before a whole sequence for Alt with a cursor or function key).
FrontMatch MatchEscape(std::span<const std::uint8_t> bytes, KeyProfile profile, bool altPrefix) {
  if (bytes.size() < 2) return Partial();
  const std::uint8_t next = bytes[1];
  if (next == '[') return MatchCsi(bytes, profile);
  if (next == 'O') return MatchSs3(bytes);
  if (next == kEsc) {
    if (!altPrefix) return NoMatch();
    const FrontMatch inner = MatchEscape(bytes.subspan(1), profile, false);
    if (inner.match == Match::Partial) return Partial();
    if (inner.match == Match::Complete && inner.input.kind == ParsedInput::Kind::Key) {
      return WithAlt(inner);
    }
    return EscapeKey();
  }
  if (next < 0x20 || next == kDel) return WithAlt(Complete(1, ControlKey(next)));
  const FrontMatch text = MatchText(bytes.subspan(1));
  if (text.match == Match::Partial) return Partial();
  if (text.match == Match::None) return EscapeKey();
  return WithAlt(text);
}

}  // namespace

FrontMatch MatchFront(std::span<const std::uint8_t> bytes, KeyProfile profile) {
  if (bytes.empty()) return Partial();
  const std::uint8_t b = bytes[0];
  if (b == kEsc) return MatchEscape(bytes, profile, true);
  if (b < 0x20 || b == kDel) return Complete(1, ControlKey(b));
  return MatchText(bytes);
}

}  // namespace stentor
