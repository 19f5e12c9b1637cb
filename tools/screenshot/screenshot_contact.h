#pragma once

#include <array>

#include "contact_steps.h"

namespace stentor::screenshot {

// The contact the README's picture shows, with the calls of examples/stentor.INI: QZ1ABC
// calls CQ, QZ7XT (this station) answers with the Alt-F2 macro and a typed line, QZ1ABC comes
// back with a report, and the operator has the next over typed and ready when the picture is
// taken. The log is on; row 2 shows the other station's call after F1 and Esc.
inline constexpr auto kScreenshotContact = std::to_array<ContactStep>({
    {ContactStep::Kind::kKey, "F9"},
    {ContactStep::Kind::kWaitScreen, "LogOff", 1},
    {ContactStep::Kind::kKey, "F1"},
    {ContactStep::Kind::kWaitScreen, "To Radio :", 11},
    {ContactStep::Kind::kKey, "Esc"},
    {ContactStep::Kind::kWaitScreen, "QZ1ABC", 2},
    {ContactStep::Kind::kReceive, "\r\nCQ CQ CQ DE QZ1ABC QZ1ABC QZ1ABC PSE K\r\n"},
    {ContactStep::Kind::kWaitScreen, "QZ1ABC PSE K"},
    {ContactStep::Kind::kKey, "Alt-F2"},
    {ContactStep::Kind::kType, "QZ1ABC DE QZ7XT QZ7XT K"},
    {ContactStep::Kind::kKey, "Enter"},
    {ContactStep::Kind::kWaitScreen, "QZ7XT QZ7XT K", 22},
    {ContactStep::Kind::kKey, "F10"},
    {ContactStep::Kind::kWaitSent, "K\r\n"},
    {ContactStep::Kind::kKey, "F10"},
    {ContactStep::Kind::kWaitGone, "QZ7XT", 22},
    {ContactStep::Kind::kReceive,
     "QZ7XT DE QZ1ABC GM ALEX TNX FER CALL\r\n"
     "UR RST 599 599 NAME IS PAVEL QTH IS RIVERTON\r\n"
     "HW? QZ7XT DE QZ1ABC K\r\n"},
    {ContactStep::Kind::kWaitScreen, "HW? QZ7XT DE QZ1ABC K"},
    {ContactStep::Kind::kType, "QZ1ABC DE QZ7XT R R FB PAVEL TNX FER RPRT UR RST 599 599"},
    {ContactStep::Kind::kKey, "Enter"},
    {ContactStep::Kind::kType, "NAME IS ALEX QTH IS LAKEVIEW"},
    {ContactStep::Kind::kWaitScreen, "LAKEVIEW", 22},
    // The character rate of the burst above has gone by: the next second's rate is 0.
    {ContactStep::Kind::kWaitScreen, "CPS: 0", 1},
});

}  // namespace stentor::screenshot
