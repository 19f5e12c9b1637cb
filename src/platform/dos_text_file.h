#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counted_string.h"
#include "platform/dos.h"

namespace stentor {

// A DOS text file as the Pascal run-time gives it to the program. Every operation does
// nothing while an I/O error is pending in dos; a failing operation leaves its DOS error
// code pending there (2 file not found, 3 path not found, 5 access denied, 101 a write that
// wrote less than asked, 103 a file that is not open). The caller checks with Dos::IoCheck
// or reads the code with Dos::IoResult.
//
// Besides those: 4 too many open files, 100 a read that failed, 104 reading a file open for
// writing, 105 writing a file open for reading. Opening a file that is open closes it first.
//
// Reading: a line ends at CR; an LF right after the CR belongs to the line end; a lone LF is
// an ordinary character; Ctrl-Z ends the file (the text before it on its line is the last
// line); a line keeps at most 255 bytes and the rest of a longer line is skipped; the last
// line needs no line end. Writing goes through a 128-byte buffer that is written out when
// full, at Flush and at Close. The destructor writes out the buffer and closes, silently.
class DosTextFile {
 public:
  static constexpr std::size_t kBufferSize = 128;

  explicit DosTextFile(Dos& dos) : dos_(dos) {}
  ~DosTextFile();
  DosTextFile(const DosTextFile&) = delete;
  DosTextFile& operator=(const DosTextFile&) = delete;

  // Binds the file to a name, looked up in the current directory as DOS would
  // (ResolveDosName) when it holds no directory part.
  void Assign(std::string_view name);
  // Opens for reading; only a regular file (a link to one is followed): anything else in its
  // place is 5, access denied, and is not opened.
  void Reset();
  void Rewrite();  // create, or empty an existing file; open for writing
  // Open for writing at the end. A 0x1A in the last 128 bytes cuts the file at the first such
  // byte and writing goes on there.
  void Append();
  void Close();  // writes out the buffer; 103 when not open
  bool IsOpen() const { return fd_ >= 0; }

  bool Eof();
  CountedString ReadLine();
  // The rest of the file as it is, at most limit bytes; cut tells whether more was there.
  // For readers with line rules of their own. A failed read leaves 100 pending.
  std::string ReadBytes(std::size_t limit, bool& cut);

  void Write(std::string_view bytes);
  void WriteByte(std::uint8_t byte) {
    Write(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  }
  void WriteLineEnd() { Write("\r\n"); }
  // Writes out what the buffer holds without closing (used before the program ends).
  void Flush();

  const std::filesystem::path& Path() const { return path_; }

 private:
  enum class Mode { kClosed, kInput, kOutput };

  // Opens path_ with the open(2) flags, closing a file still open; false (code pending) on
  // failure.
  bool Open(int flags, Mode mode);
  bool CutAtEndMark();
  bool FillReadBuffer();
  int PeekByte();
  bool ReadyFor(Mode mode);
  void WriteOutBuffer();
  void CloseQuietly();

  Dos& dos_;
  std::string name_;
  std::filesystem::path path_;
  int fd_ = -1;
  Mode mode_ = Mode::kClosed;
  std::vector<std::uint8_t> buffer_;
  std::size_t readPos_ = 0;
  bool sawCtrlZ_ = false;
};

}  // namespace stentor
