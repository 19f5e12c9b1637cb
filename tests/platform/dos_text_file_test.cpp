#include "platform/dos_text_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_size_limit.h"

namespace stentor {
namespace {

namespace fs = std::filesystem;

fs::path MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "stentor-dtf-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

class DosTextFileTest : public ::testing::Test {
 protected:
  ~DosTextFileTest() override {
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> ReadAll(const std::string& name) {
    DosTextFile file(dos_);
    file.Assign(name);
    file.Reset();
    std::vector<std::string> lines;
    while (!file.Eof()) lines.push_back(file.ReadLine().Str());
    file.Close();
    return lines;
  }

  fs::path dir_ = MakeTempDir();
  Dos dos_{dir_};
};

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

std::vector<ReadCase> ReadCases() {
  const std::string x300(300, 'x');
  // A CR as the last byte of one 4096-byte read and its LF as the first of the next.
  std::string straddle;
  for (int i = 0; i < 15; ++i) straddle += std::string(254, 'x') + "\r\n";
  straddle += std::string(255, 'z') + "\r\nend";
  std::vector<std::string> straddleLines(15, std::string(254, 'x'));
  straddleLines.push_back(std::string(255, 'z'));
  straddleLines.push_back("end");
  return {
      {"empty file", "", {}},
      {"no final line end", "abc", {"abc"}},
      {"CR alone ends a line", "a\rb\rc\r", {"a", "b", "c"}},
      {"CR LF is one line end", "a\r\nb\r\n", {"a", "b"}},
      {"lone LF is an ordinary byte", "a\nb\r\n\nc", {"a\nb", "\nc"}},
      {"CR CR LF is an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"one empty line", "\r\n", {""}},
      {"Ctrl-Z mid line ends the file",
       "ab\x1a"
       "cd\r\nef",
       {"ab"}},
      {"Ctrl-Z first",
       "\x1a"
       "abc",
       {}},
      {"Ctrl-Z after a line end", "a\r\n\x1a\r\nb", {"a"}},
      {"long line cut at 255, rest skipped", x300 + "\r\nnext", {std::string(255, 'x'), "next"}},
      {"line end across a read boundary", straddle, straddleLines},
      {"bytes kept as they are", "\x80\xff\t \x01", {"\x80\xff\t \x01"}},
  };
}

TEST_F(DosTextFileTest, ReadsLinesByDosRules) {
  for (const ReadCase& c : ReadCases()) {
    Put("in.txt", c.bytes);
    EXPECT_EQ(ReadAll("in.txt"), c.lines) << c.what;
    EXPECT_EQ(dos_.IoResult(), 0) << c.what;
  }
}

TEST_F(DosTextFileTest, ReadLineAtEndGivesEmptyText) {
  Put("in.txt", "a\x1a");
  DosTextFile file(dos_);
  file.Assign("in.txt");
  file.Reset();
  EXPECT_EQ(file.ReadLine().Str(), "a");
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.ReadLine().Str(), "");
  EXPECT_EQ(dos_.PendingIo(), 0);
}

struct AppendCase {
  const char* what;
  std::string before;
  std::string after;  // once "X" is appended
};

std::vector<AppendCase> AppendCases() {
  const std::string b127(127, 'b');
  const std::string b128(128, 'b');
  return {
      {"no mark: continues at the end", "hello", "helloX"},
      {"mark cuts the file there", "hello\x1aJUNK", "helloX"},
      {"first of two marks", "he\x1all\x1ao", "heX"},
      {"mark as the first of the last 128 bytes", "a\x1a" + b127, "aX"},
      {"mark before the last 128 bytes stays", "a\x1a" + b128, "a\x1a" + b128 + "X"},
      {"empty file", "", "X"},
  };
}

TEST_F(DosTextFileTest, AppendCutsAtEndMarkInLast128Bytes) {
  for (const AppendCase& c : AppendCases()) {
    Put("log.txt", c.before);
    DosTextFile file(dos_);
    file.Assign("log.txt");
    file.Append();
    file.Write("X");
    file.Close();
    EXPECT_EQ(dos_.IoResult(), 0) << c.what;
    EXPECT_EQ(Get("log.txt"), c.after) << c.what;
  }
}

TEST_F(DosTextFileTest, AppendToMissingFileFailsAndCreatesNothing) {
  DosTextFile file(dos_);
  file.Assign("RTTYLOG.txt");
  file.Append();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(dos_.IoResult(), dos_error::kFileNotFound);
  EXPECT_FALSE(fs::exists(dir_ / "RTTYLOG.txt"));
  file.Rewrite();
  file.Write("new");
  file.Close();
  EXPECT_EQ(dos_.IoResult(), 0);
  EXPECT_EQ(Get("RTTYLOG.txt"), "new");
}

TEST_F(DosTextFileTest, WritesReachDiskOnlyWhenBufferFullOrFlushedOrClosed) {
  DosTextFile file(dos_);
  file.Assign("out.txt");
  file.Rewrite();
  file.Write(std::string(127, 'a'));
  EXPECT_EQ(Get("out.txt").size(), 0u);
  file.WriteByte('b');
  EXPECT_EQ(Get("out.txt").size(), 128u);
  file.Write("cde");
  EXPECT_EQ(Get("out.txt").size(), 128u);
  file.Flush();
  EXPECT_EQ(Get("out.txt").size(), 131u);
  file.WriteLineEnd();
  EXPECT_EQ(Get("out.txt").size(), 131u);
  file.Close();
  EXPECT_EQ(dos_.IoResult(), 0);
  EXPECT_EQ(Get("out.txt"), std::string(127, 'a') + "bcde\r\n");
}

TEST_F(DosTextFileTest, RewriteEmptiesAnExistingFile) {
  Put("out.txt", "old contents");
  DosTextFile file(dos_);
  file.Assign("out.txt");
  file.Rewrite();
  file.Close();
  EXPECT_EQ(dos_.IoResult(), 0);
  EXPECT_EQ(Get("out.txt"), "");
}

TEST_F(DosTextFileTest, DestructorWritesOutTheBuffer) {
  {
    DosTextFile file(dos_);
    file.Assign("out.txt");
    file.Rewrite();
    file.Write("kept");
  }
  EXPECT_EQ(Get("out.txt"), "kept");
}

TEST_F(DosTextFileTest, OpeningAnOpenFileClosesItFirst) {
  DosTextFile file(dos_);
  file.Assign("out.txt");
  file.Rewrite();
  file.Write("abc");
  file.Append();
  file.Write("d");
  file.Close();
  EXPECT_EQ(dos_.IoResult(), 0);
  EXPECT_EQ(Get("out.txt"), "abcd");
}

struct ErrorCase {
  const char* what;
  void (*run)(DosTextFile&);
  int code;
};

TEST_F(DosTextFileTest, FailuresLeaveTheirCodePending) {
  Put("in.txt", "line\r\n");
  fs::create_directory(dir_ / "sub");
  const ErrorCase cases[] = {
      {"close of a file never opened", [](DosTextFile& f) { f.Close(); }, 103},
      {"close twice",
       [](DosTextFile& f) {
         f.Assign("in.txt");
         f.Reset();
         f.Close();
         f.Close();
       },
       103},
      {"read of a closed file", [](DosTextFile& f) { f.ReadLine(); }, 103},
      {"write to a closed file", [](DosTextFile& f) { f.Write("x"); }, 103},
      {"missing file",
       [](DosTextFile& f) {
         f.Assign("nothere.txt");
         f.Reset();
       },
       2},
      {"no name",
       [](DosTextFile& f) {
         f.Assign("");
         f.Reset();
       },
       2},
      {"missing directory, reading",
       [](DosTextFile& f) {
         f.Assign("nodir/in.txt");
         f.Reset();
       },
       3},
      {"missing directory, creating",
       [](DosTextFile& f) {
         f.Assign("nodir/out.txt");
         f.Rewrite();
       },
       3},
      {"reading a directory",
       [](DosTextFile& f) {
         f.Assign("sub");
         f.Reset();
       },
       5},
      {"creating over a directory",
       [](DosTextFile& f) {
         f.Assign("sub");
         f.Rewrite();
       },
       5},
      {"writing a file open for reading",
       [](DosTextFile& f) {
         f.Assign("in.txt");
         f.Reset();
         f.Write("x");
       },
       105},
      {"reading a file open for writing",
       [](DosTextFile& f) {
         f.Assign("out.txt");
         f.Rewrite();
         f.ReadLine();
       },
       104},
  };
  for (const ErrorCase& c : cases) {
    DosTextFile file(dos_);
    c.run(file);
    EXPECT_EQ(dos_.IoResult(), c.code) << c.what;
  }
}

TEST_F(DosTextFileTest, ShortWriteLeaves101) {
  const FileSizeLimit full(0);
  DosTextFile file(dos_);
  file.Assign("full.txt");
  file.Rewrite();
  ASSERT_EQ(dos_.IoResult(), 0);
  file.Write(std::string(127, 'a'));
  EXPECT_EQ(dos_.PendingIo(), 0);  // still in the buffer
  file.Write("b");
  EXPECT_EQ(dos_.IoResult(), dos_error::kDiskWriteError);

  file.Write("c");
  file.Close();
  EXPECT_EQ(dos_.IoResult(), dos_error::kDiskWriteError);
}

// Only a regular file is a text file: a FIFO nobody reads or writes, a device, a socket or a
// link to one of them is refused with 5 at once, in every mode, and nothing of it is changed;
// a link to a regular file is followed.
class NotARegularFileTest : public DosTextFileTest {
 protected:
  void MakeFifo(const std::string& name) { ASSERT_EQ(::mkfifo((dir_ / name).c_str(), 0600), 0); }
  void MakeSocket(const std::string& name) {
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir_ / name).string();
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  }
  ~NotARegularFileTest() override {
    if (socket_ >= 0) ::close(socket_);
  }

  int socket_ = -1;
};

TEST_F(NotARegularFileTest, IsRefusedInEveryModeWithoutWaiting) {
  MakeFifo("fifo.txt");
  MakeSocket("socket.txt");
  fs::create_symlink("/dev/null", dir_ / "device.txt");
  fs::create_symlink(dir_ / "fifo.txt", dir_ / "linked-fifo.txt");
  using Open = void (DosTextFile::*)();
  const std::pair<const char*, Open> modes[] = {
      {"Reset", &DosTextFile::Reset},
      {"Rewrite", &DosTextFile::Rewrite},
      {"Append", &DosTextFile::Append},
  };
  for (const char* name : {"fifo.txt", "socket.txt", "device.txt", "linked-fifo.txt"}) {
    for (const auto& [mode, open] : modes) {
      DosTextFile file(dos_);
      file.Assign(name);
      (file.*open)();
      EXPECT_EQ(dos_.IoResult(), dos_error::kAccessDenied) << name << " " << mode;
      EXPECT_FALSE(file.IsOpen()) << name << " " << mode;
    }
  }
  struct stat info {};
  ASSERT_EQ(::lstat((dir_ / "fifo.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(NotARegularFileTest, ALinkToARegularFileIsFollowed) {
  fs::create_directory(dir_ / "logs");
  Put("logs/kept.txt", "OLD\r\n");
  fs::create_symlink(dir_ / "logs" / "kept.txt", dir_ / "link.txt");
  DosTextFile file(dos_);
  file.Assign("link.txt");
  file.Append();
  file.Write("NEW");
  file.Close();
  EXPECT_EQ(dos_.IoResult(), 0);
  EXPECT_EQ(Get("logs/kept.txt"), "OLD\r\nNEW");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(ReadAll("link.txt"), (std::vector<std::string>{"OLD", "NEW"}));
}

TEST_F(DosTextFileTest, PendingCodeMakesEveryOperationDoNothing) {
  Put("in.txt", "line\r\n");
  DosTextFile out(dos_);
  out.Assign("out.txt");
  out.Rewrite();
  out.Write("a");
  DosTextFile missing(dos_);
  missing.Assign("nothere.txt");
  missing.Reset();
  ASSERT_EQ(dos_.PendingIo(), dos_error::kFileNotFound);

  out.Write("b");
  out.Flush();
  out.Close();
  EXPECT_TRUE(out.IsOpen());
  DosTextFile created(dos_);
  created.Assign("new.txt");
  created.Rewrite();
  EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
  DosTextFile in(dos_);
  in.Assign("in.txt");
  in.Reset();
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(dos_.PendingIo(), dos_error::kFileNotFound);  // the first code stays

  EXPECT_EQ(dos_.IoResult(), dos_error::kFileNotFound);
  out.Close();
  EXPECT_EQ(dos_.IoResult(), 0);
  EXPECT_EQ(Get("out.txt"), "a");
}

TEST_F(DosTextFileTest, BareNameFoundCaseInsensitively) {
  Put("STENTOR.INI", "[text]\r\n");
  EXPECT_EQ(ReadAll("stentor.INI"), std::vector<std::string>{"[text]"});
  EXPECT_EQ(dos_.IoResult(), 0);
}

TEST_F(DosTextFileTest, NameWithDirectoryIsRelativeToCurrentDirectory) {
  fs::create_directory(dir_ / "sub");
  Put("sub/A.TXT", "x");
  EXPECT_EQ(ReadAll("sub/a.txt"), std::vector<std::string>{"x"});
  EXPECT_EQ(ReadAll((dir_ / "sub" / "a.txt").string()), std::vector<std::string>{"x"});
  EXPECT_EQ(dos_.IoResult(), 0);
}

TEST_F(DosTextFileTest, ResolveDosNamePrefersExactThenSmallestMatch) {
  for (const char* name : {"Ab", "aB", "ab"}) Put(name, name);
  Put("other", "");
  EXPECT_EQ(ResolveDosName(dir_, "aB"), dir_ / "aB");
  EXPECT_EQ(ResolveDosName(dir_, "AB"), dir_ / "Ab");
  EXPECT_EQ(ResolveDosName(dir_, "new.txt"), dir_ / "new.txt");
  EXPECT_EQ(ResolveDosName(dir_, "\xc0"), dir_ / "\xc0");  // only A to Z fold
}

TEST_F(DosTextFileTest, ResolveDosNameInMissingDirectoryGivesExactName) {
  EXPECT_EQ(ResolveDosName(dir_ / "none", "x.txt"), dir_ / "none" / "x.txt");
  EXPECT_EQ(ResolveDosName("", "x.txt"), fs::path("x.txt"));
}

}  // namespace
}  // namespace stentor
