#include "modem_bench_text.h"

#include <array>

namespace stentor::bench {
namespace {

constexpr std::array<std::string_view, 24> kLines{
    "CQ CQ CQ DE QZ7XT QZ7XT QZ7XT PSE K",
    "QZ7XT DE QZ1ABC QZ1ABC K",
    "QZ1ABC DE QZ7XT GM OM TNX FER CALL UR RST 599 599 NAME ALEX ALEX QTH LAKEVIEW",
    "HW CPY? QZ1ABC DE QZ7XT K",
    "QZ7XT DE QZ1ABC R R FB ALEX UR 579 579 IN KO85TS NAME IS PETE PETE",
    "RIG IS FT-857D AT 100 W, ANT DIPOLE 40 M. WX HR CLOUDY 12 C",
    "QSL VIA BURO OR LOTW. BTU ALEX QZ7XT DE QZ1ABC K",
    "QZ1ABC DE QZ7XT TNX PETE FER 579. PWR 50 W INTO VERTICAL 20 M",
    "FREQ 14083 KHZ, UTC 1842. MY QSL SURE VIA BURO 73 ES GL",
    "QZ1ABC DE QZ7XT SK",
    "CQ TEST QZ4RTY QZ4RTY TEST",
    "QZ4RTY DE DL2KQ DL2KQ",
    "DL2KQ 599 014 014 QZ4RTY",
    "TU 599 027 027 DL2KQ",
    "QSO NR 28 UR 589 AT 2107 UTC. RPT 589 589 BK",
    "R R 73 TU QRZ? DE QZ4RTY",
    "RYRYRYRYRYRYRYRYRYRY THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 1234567890",
    "QZ9PK DE OH3WA/P QTH NR TAMPERE, LOC KP11 PWR 5 W",
    "OH3WA/P DE QZ9PK UR 449 449 QSB. NAME JAN JAN",
    "QRS PSE? AGN UR CALL? OH3WA/P DE QZ9PK KN",
    "QZ9PK DE OH3WA/P OK JAN, DIST 1310 KM. TNX QSO 73",
    "EA8/QZ5MM DE K1LRT UR RST 559 (QSB) NAME BOB QTH NEAR BOSTON",
    "K1LRT DE EA8/QZ5MM TNX BOB 599 HR. WX 24 C SUNNY, 3 EL YAGI AT 12 M",
    "FB 73 ES CU AGN ON 7040 OR 3590 KHZ. K1LRT DE EA8/QZ5MM SK"};

}  // namespace

std::string ContactText(std::size_t characters) {
  std::string text;
  for (std::size_t line = 0; text.size() < characters; ++line) {
    text += kLines[line % kLines.size()];
    text += '\n';
  }
  return text;
}

}  // namespace stentor::bench
