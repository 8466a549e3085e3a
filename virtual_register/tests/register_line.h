// SPDX-License-Identifier: MIT
// COM1 on a vardlink-register child, opened through the library for one test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "journal_file.h"
#include "register_program.h"
#include "vardlink.h"

namespace vregister::test {

// Long enough for a loaded machine to schedule the register between two
// reads; every silent exchange costs up to 100 of them.
inline constexpr int32_t kReadTimeoutMs = 50;
inline constexpr int32_t kRs485 = 16;

// Opens COM1 (the register's terminal) for one test and closes it after.
class RegisterLine : public ::testing::Test {
 protected:
  void Open(const std::vector<std::string>& args, int32_t port = 0) {
    program_.emplace(args);
    ASSERT_FALSE(program_->Terminal().empty()) << "the register did not start";
    ASSERT_NE(OpenCom232(port), -1);
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, kReadTimeoutMs), 1);
  }
  void TearDown() override {
    // A transfer left under way would carry into the next test.
    uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
    while (GetFlowBill(record) > 0) {
    }
    CloseCom232();
    if (program_) {
      EXPECT_EQ(program_->Stop(), 0) << "SIGTERM should end it cleanly";
    }
  }
  // Every record GetFlowBill hands over until it returns `last`.
  std::vector<Bytes> FetchJournal(int32_t* last = nullptr) {
    std::vector<Bytes> records;
    uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
    int32_t n = 0;
    while ((n = GetFlowBill(record)) > 0) records.emplace_back(record, record + n);
    if (last) *last = n;
    return records;
  }

  vardlink::test::UnmappedComs unmapped_;
  std::optional<RegisterProgram> program_;
};

}  // namespace vregister::test
