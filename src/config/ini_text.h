#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counted_string.h"
#include "platform/terminal/cp866.h"

namespace stentor {

// What the reader noticed about a configuration file's bytes while it turned them into lines.
struct IniTextNotes {
  bool lfLineEnds = false;     // no CR before the end, but LFs: read with LF line ends
  bool utf8 = false;           // valid UTF-8 with multi-byte characters, or a byte-order mark
  bool byteOrderMark = false;  // it started with the UTF-8 byte-order mark, now dropped
  int unmapped = 0;            // UTF-8 characters code page 866 lacks, each now '?'
  bool cut = false;            // the file was larger than the reader takes (set by the reader)
};

// The lines of a configuration file and what was noticed on the way.
struct IniText {
  std::vector<CountedString> lines;
  IniTextNotes notes;
};

// Splits a configuration file's bytes into lines.
//
// As DOS reads a text file: a line ends at CR, an LF right after the CR belongs to the line
// end, Ctrl-Z ends the file (the text before it on its line is the last line), a line keeps
// at most 255 bytes and the rest of a longer line is skipped, the last line needs no line end.
//
// As Linux editors write it, where DOS could not have meant anything else: a file with no CR
// at all (before its Ctrl-Z) but with LFs ends its lines at LF (read as DOS reads it, such a
// file is one line). A file that is valid UTF-8 and holds multi-byte characters, or starts
// with the UTF-8 byte-order mark, is converted to code page 866 (the mark dropped, a character
// code page 866 lacks becoming '?'), and its lines keep 255 characters. Bytes that are not
// valid UTF-8 mean code page 866, read as they are.
IniText SplitIniText(std::string_view bytes, const Cp866& cp866);

// The notes as short sentences for the user (ASCII), none when there is nothing to say.
// fileName names the file in them; limitBytes is the reader's bound, for a cut file.
std::vector<std::string> IniNoticeLines(const IniTextNotes& notes, std::string_view fileName,
                                        std::size_t limitBytes);

}  // namespace stentor
