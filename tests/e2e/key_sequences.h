#pragma once

#include <string>
#include <string_view>

// The bytes real terminals send for keys and mouse clicks, to pass to PtySession::Send.
// Legacy keys are in xterm's encoding (what xterm, VTE, foot, alacritty and tmux send by
// default); the kitty keyboard protocol's `CSI ... u` reports are built by Kitty().
namespace stentor::e2e::keys {

inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kDelete = "\x1b[3~";
inline constexpr std::string_view kPageUp = "\x1b[5~";
inline constexpr std::string_view kPageDown = "\x1b[6~";

// Modifier bits as xterm and kitty count them; the sequences carry 1 + the sum.
enum Mod : unsigned { kNoMod = 0, kShift = 1, kAlt = 2, kCtrl = 4, kSuper = 8 };

// F1..F12 with modifiers: F1-F4 `SS3 P..S` (`CSI 1;m P..S` modified), F5-F12 `CSI n~`
// (`CSI n;m~`).
std::string F(int number, unsigned mods = kNoMod);
// An arrow, Home or End ('A' up, 'B' down, 'C' right, 'D' left, 'H', 'F') with modifiers:
// `CSI 1;m X`, e.g. Ctrl-Left = Cursor('D', kCtrl) = ESC [1;5D.
std::string Cursor(char final, unsigned mods);
// Alt with a key, as xterm sends it with metaSendsEscape: ESC then the key (Alt('x')).
std::string Alt(char key);
// Ctrl with a letter: its C0 control (Ctrl('c') = 0x03).
std::string Ctrl(char letter);

// Kitty keyboard protocol events.
enum class KittyEvent { kPress = 1, kRepeat = 2, kRelease = 3 };
// Key codes of the modifier keys themselves (reported with flag 8, "report all keys").
inline constexpr unsigned kKittyLeftShift = 57441;
inline constexpr unsigned kKittyLeftControl = 57442;
inline constexpr unsigned kKittyLeftAlt = 57443;
inline constexpr unsigned kKittyRightShift = 57447;
inline constexpr unsigned kKittyRightControl = 57448;
inline constexpr unsigned kKittyRightAlt = 57449;
// `CSI code u`, `CSI code;m u` or, with an event other than a plain press,
// `CSI code;m:event u`. Kitty('x', kAlt) = ESC [120;3u.
std::string Kitty(unsigned code, unsigned mods = kNoMod, KittyEvent event = KittyEvent::kPress);

// SGR mouse reports (mode 1006) for the left button at a cell counted from 1.
std::string MousePress(int row, int col);
std::string MouseRelease(int row, int col);
// A press and its release.
std::string Click(int row, int col);

}  // namespace stentor::e2e::keys
