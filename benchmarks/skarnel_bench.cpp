// SPDX-License-Identifier: MIT
// Skarnel: from the click on "Show Codepage" to its last byte on the line,
// beside the same 129 bytes written with bare one-byte write() calls; and
// "Send" of N memo lines through the window, beside the same send from a
// list of ready lines.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>

#include <chrono>
#include <string>
#include <vector>

#include "bench_line.h"
#include "display_buttons.h"
#include "main_form.h"
#include "paired_timing.h"
#include "port_connection.h"
#include "serial_link_calls.h"
#include "skarnel_logic.h"
#include "text_sending.h"
#include "vardlink_calls.h"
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
  // The tag is the one thing this view remembers: what the logic sets here is what OpenTag() hands
  // back, while captions and status texts are dropped.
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

// Opens the port through the logic itself, then pairs each timed click with the same bytes written
// to the same descriptor, so both sides share one line and its settings.
void BM_ShowCodepageClick(benchmark::State& state) {
  BenchLine line;
  line.StartDraining();
  TrivialView view;
  skarnel::SkarnelLogic logic(skarnel::VardlinkCalls(), view);
  logic.connection.Construct();
  logic.connection.ConnectPort();
  const int fd = logic.connection.PortHandle();
  if (fd <= 0) {
    state.SkipWithError("cannot open COM1 on a pseudo-terminal");
    return;
  }
  // The expected bytes are worked out once, before any timing. Their number tells the line how
  // many to wait for on both sides, so the button and the flag given to RunCommand below must
  // match the ones used here.
  const std::vector<uint8_t> command =
      skarnel::CommandBytes(skarnel::ButtonNamed("Button_ASC2"), true, false);
  // Runs one send and returns two times measured from the same start: first until the last
  // expected byte arrived, second until send() itself returned.
  const auto to_last_byte = [&](auto send) {
    // The count is set before the clock starts, so that setting it is not timed, and before the
    // send, so that bytes arriving while send() still runs are covered.
    line.Expect(command.size());
    const auto start = Clock::now();
    send();
    // Taken before the wait below, or the time spent waiting for the line would count as part of
    // the click.
    const auto returned = Clock::now();
    const auto last = line.WaitExpected(seconds(2));
    return std::pair{duration<double>(last - start), duration<double>(returned - start)};
  };
  // library_us: from the click to the last byte on the line; reference_us:
  // the same bytes written one by one.
  duration<double> click_return{0};
  // The batch is 1 because a click is complete only when its last byte has arrived. Both lambdas
  // return their own measured duration.
  RunPairedBatches(
      state, 1, NoPreparation,
      [&] {
        const auto [to_last, to_return] = to_last_byte(
            [&] { logic.commands.RunCommand(skarnel::ButtonNamed("Button_ASC2"), true); });
        // Summed on the click's side only; the reference's return time is dropped by taking
        // .first.
        click_return += to_return;
        return to_last;
      },
      [&] {
        return to_last_byte([&] {
                 for (const uint8_t& b : command) WriteAll(fd, &b, 1);
               })
            .first;
      });
  logic.connection.MainWinClose();
  state.counters["bytes"] = static_cast<double>(command.size());
  // Seconds over all clicks become microseconds per click: 0.4 s over 2000 iterations gives 0.4 /
  // 2000 * 1e6 = 200.
  state.counters["click_return_us"] =
      click_return.count() / static_cast<double>(state.iterations()) * 1e6;
}
BENCHMARK(BM_ShowCodepageClick)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Takes every call and writes nothing: the figures are the memo's and the
// logic's own cost (the line's cost is BM_SendString's).
class NullLink final : public skarnel::SerialLinkCalls {
 public:
  // The answers are those of a port that works, a handle of at least 3 and a setup result of 1,
  // though no descriptor is opened.
  int32_t OpenCom232(int32_t) override { return 7; }
  int32_t SetupCom232(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 1; }
  void CloseCom232() override {}
  bool SendByte(int32_t) override { return true; }
  // The total covers what goes through SendString; SendByte adds nothing to it.
  void SendString(const uint8_t*, int32_t count) override { bytes += count; }
  int64_t bytes = 0;
};

// The memo as a list of lines already in Windows-1252.
class ListMemo final : public skarnel::MainWindowView {
 public:
  explicit ListMemo(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  int PortIndex() const override { return 0; }
  std::string BaudText() const override { return "9600"; }
  void SetOpenCaption(const std::string&) override {}
  int OpenTag() const override { return 0; }
  void SetOpenTag(int) override {}
  void SetStatusPanel0(const std::string&) override {}
  int LineCount() const override { return static_cast<int>(lines_.size()); }
  // The index is not checked: it must lie between 0 and LineCount() - 1. Each call copies the
  // line, which is part of the reference's cost.
  std::string Line(int index) const override { return lines_[static_cast<std::size_t>(index)]; }
  int CharTypeIndex() const override { return 0; }
  bool SkipEnterChecked() const override { return false; }
  int CharsIndex() const override { return 3; }
  void SetCharsEnabled(bool) override {}

 private:
  std::vector<std::string> lines_;
};

// A process may hold only one QApplication, and the benchmark function runs several times, so the
// first call creates it and later ones reuse it. QApplication keeps references to argc and argv,
// which is why they are static too. The offscreen platform needs no display.
QApplication& OffscreenApplication() {
  static int argc = 3;
  static char name[] = "skarnel_benchmarks", option[] = "-platform", platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  static QApplication application(argc, argv);
  return application;
}

void BM_SendMemoLines(benchmark::State& state) {
  OffscreenApplication();
  const auto count = static_cast<int>(state.range(0));
  std::vector<std::string> lines;
  QStringList memo_lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back("line " + std::to_string(i) + " of the memo");
    memo_lines.append(QString::fromStdString("line " + std::to_string(i) + " [6F]f the memo"));
  }
  // One link for each side, so that their byte totals can be compared after the run.
  NullLink window_link, list_link;
  TMainForm form(window_link);
  form.Memo->setPlainText(memo_lines.join('\n'));
  form.CheckBox_StopEnter->setChecked(false);  // a line break between lines
  ListMemo list(lines);
  skarnel::PortConnection connection(list_link, list);
  skarnel::TextSending text(list_link, connection, list, list);

  duration<double> window{0}, reference{0};
  for (auto _ : state) {
    auto start = Clock::now();
    form.UART_sendClick(nullptr);
    // One clock reading ends the window's part and starts the list's. Only the window's part
    // becomes the iteration time; the list's is kept for the counters.
    const auto sent = Clock::now();
    text.UART_sendClick();
    reference += Clock::now() - sent;
    window += sent - start;
    state.SetIterationTime(duration<double>(sent - start).count());
  }
  // The two times compare only if both sides did the same work, so different totals turn the run
  // into an error instead of a ratio.
  if (window_link.bytes != list_link.bytes) {
    state.SkipWithError("the window and the list sent different bytes");
    return;
  }
  // Lines sent over the whole run: 50 iterations of 1000 lines make 50,000, and 0.25 s for them
  // gives 5 us a line.
  const double n = static_cast<double>(state.iterations()) * count;
  state.counters["lines"] = count;
  state.counters["window_per_line_us"] = window.count() / n * 1e6;
  state.counters["list_per_line_us"] = reference.count() / n * 1e6;
  state.counters["ratio"] = window / reference;
}
BENCHMARK(BM_SendMemoLines)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->MinTime(0.2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
