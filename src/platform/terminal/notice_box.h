#pragma once

#include <string>
#include <vector>

#include "platform/video_memory.h"

namespace stentor {

// Draws lines of text (code page 866) in a framed box over the screen, centred across it
// below row 4, each line cut to what fits. Nothing for no lines.
void DrawNoticeBox(VideoMemory& video, const std::vector<std::string>& lines);

}  // namespace stentor
