// SPDX-License-Identifier: MIT
// The operator's messages: the stored texts, the default presenter and the
// host's presenter.
#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"
#include "messages.h"
#include "presenter_recorder.h"
#include "system.h"
#include "vardlink.h"

namespace vardlink::test {
namespace {

// Follows an operator's message from its stored GB2312 bytes through the conversion to UTF-8 to
// whichever presenter is in force. The byte counts guard the stored form: a Chinese character or
// full-width mark takes two bytes and an ASCII mark one, so five characters and "!" make 11. The
// presenter is shared by the whole process, so each test that shows a message first sets the one
// it needs.
TEST(Messages, StoredTextsAreGb2312AndReachUtf8) {
  struct Case {
    const char* gb2312;
    size_t bytes;
    std::string utf8;
  };
  const Case cases[] = {{gb2312::kPortOccupied, 11, "串口被占用!"},
                        {gb2312::kStopBitError, 9, "停止位错!"},
                        {gb2312::kNotJournalRecord, 18, "不是收款机流水记录"},
                        {gb2312::kRecordTypeError, 18, "流水记录类型码错！"},
                        {gb2312::kRecordLengthError, 20, "流水记录长度格式错！"}};
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(c.gb2312).size(), c.bytes) << c.utf8;
    EXPECT_EQ(NativeSystem().FromGb2312(c.gb2312), c.utf8);
  }
}

TEST(Messages, DefaultPresenterWritesOneLineToStandardError) {
  VardlinkSetMessagePresenter(nullptr);
  ::testing::internal::CaptureStderr();
  ShowFixedError(gb2312::kStopBitError);
  // With neither a text nor advice in the failure, the line shows the system's own text for code
  // 16, which is EBUSY on Linux.
  ShowFailure(Failure{16, "", ""});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error: 停止位错!\nError: Device or resource busy\n");
}

TEST(Messages, HostPresenterGetsTitleAndUtf8TextUntilRemoved) {
  {
    // Lives only to the closing brace. The message after it must reach the platform's ShowMessage,
    // which shows that the host's presenter is gone.
    PresenterRecorder recorder;
    ShowFixedError(gb2312::kPortOccupied);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].title, "Error");
    EXPECT_EQ(recorder.Messages()[0].text, "串口被占用!");
  }
  RecordingPlatform fake;
  ScopedPlatform guard(fake);  // also restores the default presenter
  ShowError("x");
  ASSERT_EQ(fake.CallsNamed("ShowMessage").size(), 1u);
  EXPECT_EQ(fake.CallsNamed("ShowMessage")[0].text, "x");
}

}  // namespace
}  // namespace vardlink::test
