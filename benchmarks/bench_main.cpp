// SPDX-License-Identifier: MIT
// Runs the benchmarks, then prints each figure beside its reference and its
// target.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Counters = benchmark::UserCounters;

// Keeps the counters of every run by "function/args" as it reports it.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that kept output stays plain text.
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  // Prints the runs as the console reporter would, then stores their counters for the summary rows
  // that main prints at the end.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Failed runs and aggregates such as means are left out, so a benchmark that failed has no
      // entry and its summary row is skipped.
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      std::string key = run.run_name.function_name;
      // Only the function name and its arguments form the key, as in "BM_SendString/64"; settings
      // such as the iteration count or manual timing are separate fields of the run name and stay
      // out of it.
      if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
      results_[key] = run.counters;
    }
  }

  // Null when the benchmark was filtered out or failed. The pointer refers into results_, so it is
  // good only while the reporter lives.
  const Counters* Find(const std::string& key) const {
    const auto it = results_.find(key);
    return it == results_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Counters> results_;
};

// A counter that the run did not set reads as 0.
double Value(const Counters& c, const char* name) {
  const auto it = c.find(name);
  return it == c.end() ? 0.0 : static_cast<double>(it->second);
}

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

// The widths here must match those in the row functions: there a number such as %11.3f plus " us"
// fills the same 14 columns. The rule of 102 dashes spans the columns up to the end of "Result".
void Header() {
  std::printf("\n%-40s %14s %14s %8s  %-14s %s\n", "Figure", "Library", "Reference", "Ratio",
              "Target", "Result");
  std::printf("%s\n", std::string(102, '-').c_str());
}

// Library against bare system calls, per call.
void Ratio(const SummaryReporter& r, const char* key, const char* label, double target) {
  const Counters* c = r.Find(key);
  if (!c) return;
  const double ratio = Value(*c, "ratio");
  char target_text[32];
  std::snprintf(target_text, sizeof target_text, "<= %.2fx", target);
  // The verdict uses the unrounded ratio: against 1.05, a ratio of 1.0504 prints as 1.050x and is
  // still MISSED.
  std::printf("%-40s %11.3f us %11.3f us %7.3fx  %-14s %s\n", label, Value(*c, "library_us"),
              Value(*c, "reference_us"), ratio, target_text, Verdict(ratio <= target));
}

// Shows the mean time over T but judges the worst one: a mean of 0.5 ms with a worst of 2.3 ms is
// MISSED. The empty strings keep the reference and ratio columns in place, as a time-out has
// neither.
void Timeout(const SummaryReporter& r, const char* name, const char* label) {
  const Counters* c = r.Find(name);
  if (!c) return;
  const double over = Value(*c, "over_T_ms"), worst = Value(*c, "over_T_max_ms");
  const double cpu = Value(*c, "cpu_ms_per_s");
  std::printf("%-40s %11.3f ms %14s %8s  %-14s %s (worst %.3f ms)\n", label, over, "", "",
              "<= 2 ms", Verdict(worst <= 2.0), worst);
  std::printf("%-40s %9.3f ms/s %14s %8s  %-14s %s\n", "ReadByte time-out: CPU while waiting", cpu,
              "", "", "< 1 ms/s", Verdict(cpu < 1.0));
}

// The median is shown, but the slowest and the fastest send must both lie within 30 to 31 ms. A
// median of 30.2 ms with a maximum of 31.4 ms is MISSED. The lower bound is the two 15 ms pauses
// around each write.
void Rs485(const SummaryReporter& r) {
  const Counters* c = r.Find("BM_Rs485SendByte");
  if (!c) return;
  const double low = Value(*c, "min_ms"), high = Value(*c, "max_ms");
  std::printf("%-40s %11.3f ms %14s %8s  %-14s %s (%.3f..%.3f ms, %.0f over 31 ms)\n",
              "RS-485 SendByte, median", Value(*c, "median_ms"), "", "", "30..31 ms",
              Verdict(low >= 30.0 && high <= 31.0), low, high, Value(*c, "over_31ms"));
}

// Two rows from one benchmark: elapsed time, which includes waiting for the register, and the CPU
// time of the fetching thread alone. Neither has a target, so the result column stays empty.
void Journal(const SummaryReporter& r) {
  const Counters* c = r.Find("BM_JournalFetch");
  if (!c) return;
  std::printf("%-40s %11.2f us %11.2f us %7.3fx  %-14s %s\n", "Journal fetch, wall per record",
              Value(*c, "library_us"), Value(*c, "reference_us"), Value(*c, "ratio"), "(none)", "");
  std::printf("%-40s %11.2f us %11.2f us %7.3fx  %-14s %s\n",
              "Journal fetch, caller CPU per record", Value(*c, "library_cpu_us"),
              Value(*c, "reference_cpu_us"), Value(*c, "cpu_ratio"), "(none)", "");
}

void ShowCodepage(const SummaryReporter& r) {
  const Counters* c = r.Find("BM_ShowCodepageClick");
  if (!c) return;
  std::printf("%-40s %11.1f us %11.1f us %7.3fx  %-14s %s\n", "Show Codepage: click to last byte",
              Value(*c, "library_us"), Value(*c, "reference_us"), Value(*c, "ratio"), "(none)", "");
  std::printf("%-40s %11.1f us %14s %8s  %-14s %s\n", "Show Codepage: click until it returns",
              Value(*c, "click_return_us"), "", "", "(none)", "");
}

// Per line of "Send", through the window's memo and from a list; flat when
// the per-line time at N lines stays within 2x of that at 10 lines.
void SendMemoLines(const SummaryReporter& r) {
  // The 10-line run is the base for every row, so without it nothing is printed.
  const Counters* first = r.Find("BM_SendMemoLines/10");
  if (!first) return;
  const double base = Value(*first, "window_per_line_us");
  for (const char* lines : {"10", "100", "1000", "10000"}) {
    const Counters* c = r.Find(std::string("BM_SendMemoLines/") + lines);
    if (!c) continue;
    const double per_line = Value(*c, "window_per_line_us");
    // With 2.0 us per line at 10 lines and 3.0 us at 1000, growth is 1.50 and the row is met. A
    // base of zero gives 0 instead of a division by zero.
    const double growth = base > 0 ? per_line / base : 0;
    char label[64];
    std::snprintf(label, sizeof label, "Send %s memo lines, per line", lines);
    std::printf("%-40s %11.3f us %11.3f us %7.3fx  %-14s %s (%.2fx the per-line time at 10)\n",
                label, per_line, Value(*c, "list_per_line_us"), Value(*c, "ratio"), "flat",
                Verdict(growth <= 2.0), growth);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv, so whatever is left is a mistake and
  // stops the program before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The table comes after all runs, because the rows read counters that the reporter collects
  // while they run.
  Header();
  // Each key must match a registered benchmark name and its arguments exactly; a key that matches
  // nothing drops its row silently.
  Ratio(reporter, "BM_SendString/1", "SendString 1 byte vs write() loop", 1.05);
  Ratio(reporter, "BM_SendString/64", "SendString 64 bytes vs write() loop", 1.05);
  Ratio(reporter, "BM_SendString/4096", "SendString 4096 bytes vs write() loop", 1.05);
  Ratio(reporter, "BM_SendByte", "SendByte vs one-byte write()", 1.05);
  Ratio(reporter, "BM_ReadByteWaiting/0", "ReadByte, byte waiting, vs bare read()", 1.05);
  Ratio(reporter, "BM_ReadByteWaiting/1", "ReadByte, byte waiting, vs poll()+read()", 1.10);
  Timeout(reporter, "BM_ReadByteTimeout/1000", "ReadByte time-out T=1000: time over T");
  Ratio(reporter, "BM_NetSendString/1", "rfc2217 SendString 1 byte vs write()", 1.10);
  Ratio(reporter, "BM_NetSendString/64", "rfc2217 SendString 64 bytes vs write()", 1.10);
  Ratio(reporter, "BM_NetSendString/4096", "rfc2217 SendString 4096 B vs write()", 1.10);
  Ratio(reporter, "BM_NetReadByteWaiting", "rfc2217 ReadByte vs poll()+read()", 1.10);
  Timeout(reporter, "BM_NetReadByteTimeout/1000", "rfc2217 time-out T=1000: time over T");
  // Each against a server that never stops sending, beside a bare 1 s wait.
  Ratio(reporter, "BM_NetWaitUnderStream/0", "rfc2217 stream: open vs 1 s poll()", 1.10);
  Ratio(reporter, "BM_NetWaitUnderStream/1", "rfc2217 stream: set-up vs 1 s poll()", 1.10);
  Ratio(reporter, "BM_NetWaitUnderStream/2", "rfc2217 stream: purge vs 1 s poll()", 1.10);
  Ratio(reporter, "BM_NetWaitUnderStream/3", "rfc2217 stream: station call vs 1 s", 1.10);
  Ratio(reporter, "BM_NetWaitUnderStream/4", "rfc2217 stream: ReadByte T=1000 vs 1 s", 1.10);
  Rs485(reporter);
  Journal(reporter);
  ShowCodepage(reporter);
  SendMemoLines(reporter);
  // Verdicts do not affect the exit status: a MISSED row still ends with 0.
  return 0;
}
