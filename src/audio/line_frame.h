#pragma once

#include "modem/character_frame.h"
#include "platform/lines/line_settings.h"

namespace stentor {

// The frame a UART programmed with these settings sends and expects.
CharacterFrame FrameFor(const LineSettings& settings);

}  // namespace stentor
