#include "contactlog/worked_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contactlog/adif_reader.h"

namespace stentor {
namespace {

std::vector<std::vector<std::string>> Records(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  ForEachAdifRecord(text, [&](std::span<const AdifFieldView> fields) {
    std::vector<std::string> record;
    for (const AdifFieldView& f : fields)
      record.push_back(std::string(f.name) + "=" + std::string(f.value));
    records.push_back(record);
  });
  return records;
}

TEST(AdifReaderTest, HeaderFieldsBelongToNoRecord) {
  using R = std::vector<std::vector<std::string>>;
  EXPECT_EQ(Records("made by hand <ADIF_VER:5>3.1.0 <EOH>\n<CALL:3>A1B <EOR>"), (R{{"CALL=A1B"}}));
  EXPECT_EQ(Records("<CALL:3>A1B<eor><call:2>C2<Eor>"), (R{{"CALL=A1B"}, {"call=C2"}}));
}

TEST(AdifReaderTest, LengthsCountBytesAndTheValueMayHoldAnything) {
  using R = std::vector<std::vector<std::string>>;
  // A UTF-8 name of 4 letters is 8 bytes; a value may hold '<' and '>'.
  EXPECT_EQ(Records("<NAME:8:S>Иван<COMMENT:6><EOR>!<EOR>"), (R{{"NAME=Иван", "COMMENT=<EOR>!"}}));
}

TEST(AdifReaderTest, BrokenSpecifiersAreSkippedAndACutValueGoesToTheEnd) {
  using R = std::vector<std::vector<std::string>>;
  EXPECT_EQ(Records("<CALL:x>A <:3>abc <CALL:2>B1 <EOR>"), (R{{"CALL=B1"}}));
  EXPECT_EQ(Records("<CALL:2>B1 <EOR><CALL:9>C3"), (R{{"CALL=B1"}}));
  EXPECT_EQ(Records("<CALL:99999999999>A<EOR>"), (R{}));
  EXPECT_EQ(Records(""), (R{}));
  EXPECT_EQ(Records("no header end <CALL:2>B1 <EOR>"), (R{{"CALL=B1"}}));
}

TEST(AdifReaderTest, PieceByPieceReadsWhatTheWholeTextGives) {
  const std::string text =
      "exported <PROGRAMID:3>abc <EOH>\n<CALL:3>A1B <COMMENT:11><EOR> <eoh>! <EOR>"
      "<CALL:2>C2 <NAME:8:S>Иван<EOR><CALL:2>D3";
  const auto whole = Records(text);
  ASSERT_EQ(whole.size(), 2u);
  for (std::size_t size : {1u, 2u, 7u, 64u}) {
    std::vector<std::vector<std::string>> pieces;
    AdifRecordReader reader([&](std::span<const AdifFieldView> fields) {
      std::vector<std::string> record;
      for (const AdifFieldView& f : fields)
        record.push_back(std::string(f.name) + "=" + std::string(f.value));
      pieces.push_back(record);
    });
    for (std::size_t at = 0; at < text.size(); at += size)
      reader.Feed(std::string_view(text).substr(at, size));
    reader.Finish();
    EXPECT_EQ(pieces, whole) << "pieces of " << size;
  }
}

TEST(WorkedIndexTest, KeepsEachCallsLatestContactWhateverTheOrderAndCase) {
  WorkedIndex index;
  index.AddAdif(
      "<CALL:6>QZ3XYZ<QSO_DATE:8>20251105<TIME_ON:4>1830<BAND:3>20M<EOR>"
      "<call:6>qz3xyz<qso_date:8>20240101<time_on:6>090000<freq:5>7.040<eor>"
      "<CALL:4>QZ1A<QSO_DATE:8>20240101<TIME_ON:4>0900<FREQ:6>3.5801<EOR>"
      "<CALL:4>QZ1A<QSO_DATE:8>20240101<TIME_ON:4>0930<EOR>"
      "<QSO_DATE:8>20240101<EOR>");
  EXPECT_EQ(index.Size(), 2u);
  const WorkedEntry* xyz = index.Find(" Qz3Xyz ");
  ASSERT_NE(xyz, nullptr);
  EXPECT_EQ(xyz->date, 20251105u);
  EXPECT_EQ(xyz->DateText(), "2025-11-05");
  EXPECT_EQ(xyz->TimeText(), "18:30");
  EXPECT_EQ(xyz->BandText(), "20m");
  const WorkedEntry* a = index.Find("QZ1A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->time, 93000u);
  EXPECT_EQ(a->BandText(), "");
  index.Add("QZ1A", "20240101", "0915", "80m");  // earlier than the one kept
  EXPECT_EQ(index.Find("QZ1A")->time, 93000u);
  index.Add("QZ1A", "20240101", "093001", "15M");
  EXPECT_EQ(index.Find("QZ1A")->BandText(), "15m");
  EXPECT_EQ(index.Find("QZ9NEW"), nullptr);
}

}  // namespace
}  // namespace stentor
