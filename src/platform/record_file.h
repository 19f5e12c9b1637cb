#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace stentor {

// Files of whole records that must survive a crash or a pulled plug: each append is one write
// followed by a sync to the disk before it returns, so what was appended is kept.
//
// Nothing named by the user blocks: files are opened non-blocking and must be regular files
// (a FIFO or a device is refused with a reason).
enum class ReadOutcome { Read, Missing, Failed };

// The whole file into bytes. Missing when there is no such file (bytes empty); Failed with a
// reason ("NAME: Permission denied") when it is there but cannot be read.
ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::string* bytes,
                          std::string* problem);

// The file piece by piece, each of at most pieceSize bytes, to take: so that a large file is
// never in memory whole. Missing and Failed as for ReadWholeFile; a read that fails part way
// is Failed, after the pieces read before it.
ReadOutcome ReadFileInPieces(const std::filesystem::path& path, std::size_t pieceSize,
                             const std::function<void(std::string_view piece)>& take,
                             std::string* problem);

// Appends bytes to the file, creating it (mode 0644 less the umask) when there is none; a
// file that is new or empty gets header first. False with a reason when the bytes could not
// all be written and synced; a short write is cut back, so the file never keeps half a record.
bool AppendDurably(const std::filesystem::path& path, std::string_view header,
                   std::string_view bytes, std::string* problem);

}  // namespace stentor
