// SPDX-License-Identifier: MIT
// The exchanges with a cash register, against the Linux peer of wine_run.py:
// it acknowledges correct frames, serves a three-record journal on request
// and answers the station call of address 0x34.
#include <numeric>

#include "wine_support.h"

namespace wine_test {
namespace {

class WineRegister : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    ASSERT_NE(OpenCom232(kCom1), -1);
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 500), 1);
  }
};

TEST_F(WineRegister, SendStreamDeliversALongestBlock) {
  Bytes data(252);
  std::iota(data.begin(), data.end(), 4);  // every value from 4 on, wrapping to 0..3
  EXPECT_EQ(SendStream(data.data(), 252), 6);
}

TEST_F(WineRegister, GetFlowBillFetchesTheJournal) {
  struct Record {
    int32_t result;
    Bytes bytes;
  };
  const Record journal[] = {
      {2, {0x06, 0x00}},
      {12, {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {14, {0x27, 0x02, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB}},
  };
  uint8_t record[VARDLINK_RECORD_BUFFER_SIZE] = {};
  for (const Record& expected : journal) {
    ASSERT_EQ(GetFlowBill(record), expected.result);
    EXPECT_EQ(Bytes(record, record + expected.result), expected.bytes);
  }
  EXPECT_EQ(GetFlowBill(record), 0);  // end of the journal
  EXPECT_TRUE(Messages().empty());
}

TEST_F(WineRegister, StationCallAndRelease) {
  OpenCom232(16);
  ASSERT_EQ(SetupCom232(9600, 8, 1, 0, 500), 1);
  EXPECT_EQ(RS485_CallECR(0x1234), 1);  // address 0x34 answers ACK
  EXPECT_EQ(RS485_CallECR(0x35), 0);    // and any other address NAK
  EXPECT_EQ(RS485_CloseECR(), 1);
}

}  // namespace
}  // namespace wine_test
