// SPDX-License-Identifier: MIT
// Skarnel: from the click on "Show Codepage" to its last byte on the line,
// beside the same 129 bytes written with bare one-byte write() calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_line.h"
#include "display_buttons.h"
#include "serial_link_calls.h"
#include "skarnel_logic.h"
#include "window_view.h"

namespace bench {
namespace {

using namespace std::chrono;

// The window as far as the logic asks it: COM1 at 115200, an empty memo.
class TrivialView final : public skarnel::MainWindowView {
 public:
  int PortIndex() const override { return 0; }
  std::string BaudText() const override { return "115200"; }
  void SetOpenCaption(const std::string&) override {}
  int OpenTag() const override { return tag_; }
  void SetOpenTag(int tag) override { tag_ = tag; }
  void SetStatusPanel0(const std::string&) override {}
  int LineCount() const override { return 0; }
  std::string Line(int) const override { return {}; }
  int CharTypeIndex() const override { return 0; }
  bool SkipEnterChecked() const override { return false; }
  int CharsIndex() const override { return 3; }
  void SetCharsEnabled(bool) override {}

 private:
  int tag_ = 0;
};

void BM_ShowCodepageClick(benchmark::State& state) {
  BenchLine line;
  line.StartDraining();
  TrivialView view;
  skarnel::SkarnelLogic logic(skarnel::VardlinkCalls(), view);
  logic.Construct();
  logic.ConnectPort();
  const int fd = logic.PortHandle();
  if (fd <= 0) {
    state.SkipWithError("cannot open COM1 on a pseudo-terminal");
    return;
  }
  const std::vector<uint8_t> command =
      skarnel::CommandBytes(skarnel::DisplayButton::Button_ASC2, true, false);
  const auto to_last_byte = [&](auto send) {
    line.Expect(command.size());
    const auto start = Clock::now();
    send();
    const auto returned = Clock::now();
    const auto last = line.WaitExpected(seconds(2));
    return std::pair{duration<double>(last - start), duration<double>(returned - start)};
  };
  duration<double> click{0}, click_return{0}, bare{0};
  bool click_first = true;
  for (auto _ : state) {
    const auto run_click = [&] {
      const auto [to_last, to_return] = to_last_byte([&] {
        logic.RunCommand(skarnel::CommandHandler::Button_ASC1Click,
                         skarnel::DisplayButton::Button_ASC2, true);
      });
      click += to_last;
      click_return += to_return;
      state.SetIterationTime(to_last.count());
    };
    const auto run_bare = [&] {
      bare += to_last_byte([&] {
                for (const uint8_t& b : command) WriteAll(fd, &b, 1);
              }).first;
    };
    if (click_first) {
      run_click();
      run_bare();
    } else {
      run_bare();
      run_click();
    }
    click_first = !click_first;
  }
  logic.MainWinClose();
  const double n = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(command.size());
  state.counters["click_to_last_byte_us"] = click.count() / n * 1e6;
  state.counters["click_return_us"] = click_return.count() / n * 1e6;
  state.counters["bare_to_last_byte_us"] = bare.count() / n * 1e6;
  state.counters["ratio"] = click / bare;
}
BENCHMARK(BM_ShowCodepageClick)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
