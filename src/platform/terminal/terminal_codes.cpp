#include "platform/terminal/terminal_codes.h"

#include <curses.h>
#include <term.h>

namespace stentor {

std::string TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      while (*p != '\0' && *p != '>') ++p;
      if (*p == '\0') break;
      continue;
    }
    out.push_back(*p);
  }
  return out;
}

namespace {

bool Flag(const char* name) {
  return tigetflag(name) > 0;
}

}  // namespace

TerminalCodes TerminalCodes::OfCurrentTerminal() {
  TerminalCodes codes;
  codes.cursorAddress = TerminfoString("cup");
  codes.clearScreen = TerminfoString("clear");
  codes.attributesOff = TerminfoString("sgr0");
  codes.attributes = TerminfoString("sgr");
  codes.bold = TerminfoString("bold");
  codes.blink = TerminfoString("blink");
  codes.reverse = TerminfoString("rev");
  codes.foreground = TerminfoString("setaf");
  codes.background = TerminfoString("setab");
  if (codes.foreground.empty() || codes.background.empty()) {
    codes.foreground = TerminfoString("setf");
    codes.background = TerminfoString("setb");
    codes.pcColourOrder = true;
  }
  codes.originalPair = TerminfoString("op");
  codes.scrollRegion = TerminfoString("csr");
  codes.scrollForward = TerminfoString("ind");
  codes.marginsOff = TerminfoString("rmam");
  codes.marginsOn = TerminfoString("smam");
  codes.autoMargin = Flag("am");
  codes.lateWrap = Flag("xenl");
  codes.moveInStandout = Flag("msgr");
  const int ncv = tigetnum("ncv");
  codes.attributesWithoutColour = ncv > 0 ? ncv : 0;
  return codes;
}

std::string WithParameters(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  const char* filled = tiparm(capability.c_str(), first, second);
  return filled == nullptr ? std::string() : std::string(filled);
}

std::string WithAttributes(const std::string& sgr, bool reverse, bool blink, bool bold) {
  if (sgr.empty()) return {};
  // standout, underline, reverse, blink, dim, bold, invisible, protected, alternate set
  const char* filled =
      tiparm(sgr.c_str(), 0, 0, reverse ? 1 : 0, blink ? 1 : 0, 0, bold ? 1 : 0, 0, 0, 0);
  return filled == nullptr ? std::string() : std::string(filled);
}

}  // namespace stentor
