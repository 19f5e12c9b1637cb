#include "contactlog/adif_record.h"

#include <gtest/gtest.h>

#include "contactlog/adi_text.h"
#include "contactlog/band_plan.h"

namespace stentor {
namespace {

Contact SampleContact() {
  Contact c;
  c.call = "qz2def ";
  c.start = {{2026, 3, 7}, {9, 41, 5, 0}};
  c.end = {{2026, 3, 8}, {0, 2, 59, 99}};
  c.rstSent = "599";
  c.rstRcvd = "579";
  c.name = "\x88\xa2\xa0\xad";  // Иван in code page 866
  c.serial = 12;
  c.stationCall = "qz7xt";
  c.myGrid = "KO85TS";
  c.txPower = "100 W";
  return c;
}

TEST(AdifRecordTest, OneLineWithByteLengthsAndOnlyTheFieldsThatHaveValues) {
  EXPECT_EQ(AdifRecord(SampleContact()),
            "<CALL:6>QZ2DEF <QSO_DATE:8>20260307 <TIME_ON:6>094105 <QSO_DATE_OFF:8>20260308 "
            "<TIME_OFF:6>000259 <MODE:4>RTTY <RST_SENT:3>599 <RST_RCVD:3>579 <STX:2>12 "
            "<NAME:4>Ivan <STATION_CALLSIGN:5>QZ7XT <MY_GRIDSQUARE:6>KO85TS <TX_PWR:3>100 "
            "<EOR>\r\n");
}

TEST(AdifRecordTest, TheRigsFrequencyGivesFreqAndBand) {
  Contact c = SampleContact();
  c.frequencyMhz = 14.0835;
  const std::string record = AdifRecord(c);
  EXPECT_NE(record.find("<BAND:3>20m <FREQ:9>14.083500 "), std::string::npos) << record;
  c.frequencyMhz = 15.5;  // in no band: FREQ alone
  EXPECT_EQ(AdifRecord(c).find("<BAND:"), std::string::npos);
}

TEST(AdifRecordTest, HeaderNamesTheVersionTheProgramAndTheMoment) {
  EXPECT_EQ(AdifHeader("0.1.0", {{2026, 12, 24}, {15, 30, 7, 0}}),
            "Stentor contact log\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:7>Stentor "
            "<PROGRAMVERSION:5>0.1.0 <CREATED_TIMESTAMP:15>20261224 153007 <EOH>\r\n");
}

struct TextCase {
  std::string_view cp866;
  std::string_view ascii;
};

class AdiTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(AdiTextTest, IsPrintableAscii) {
  EXPECT_EQ(AdiText(GetParam().cp866), GetParam().ascii);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AdiTextTest,
    ::testing::Values(TextCase{"MOSCOW <73>", "MOSCOW <73>"},
                      TextCase{"\x86\xae\xe0\xa0", "Zhora"},                        // Жора
                      TextCase{"\x9e\x90\x88\x89", "IURII"},                        // ЮРИЙ
                      TextCase{"\x99\xf3\xa5\xab\xaa\xae\xa2\xae", "SHCH?elkovo"},  // Щ?елково
                      TextCase{"\xf0\xab\xaa\xa0 \xef", "Elka ia"},                 // Ёлка я
                      TextCase{"\x8f\xe0\xa8\xa2\xa5\xe2\xec", "Privet"},  // Привет (ь dropped)
                      TextCase{"\xc9\x01\x7f", "???"}));                   // box, control, DEL

TEST(BandOfTest, EdgesBelongToTheBand) {
  EXPECT_EQ(BandOf(3.5), "80m");
  EXPECT_EQ(BandOf(7.3), "40m");
  EXPECT_EQ(BandOf(10.14), "30m");
  EXPECT_EQ(BandOf(28.08), "10m");
  EXPECT_EQ(BandOf(144.3), "2m");
  EXPECT_EQ(BandOf(7.31), "");
  EXPECT_EQ(BandOf(0.0), "");
}

TEST(PowerInWattsTest, ANumberWithOrWithoutWatts) {
  EXPECT_EQ(PowerInWatts("100"), "100");
  EXPECT_EQ(PowerInWatts(" 100 W"), "100");
  EXPECT_EQ(PowerInWatts("5w"), "5");
  EXPECT_EQ(PowerInWatts("0.5 W"), "0.5");
  EXPECT_EQ(PowerInWatts("QRP"), "");
  EXPECT_EQ(PowerInWatts("100 kW"), "");
  EXPECT_EQ(PowerInWatts("1.2.3"), "");
  EXPECT_EQ(PowerInWatts(""), "");
}

}  // namespace
}  // namespace stentor
