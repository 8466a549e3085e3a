// SPDX-License-Identifier: MIT
// Floods the display's terminal at pseudo-terminal speed, with the window
// (off screen unless a display is set) and without it, and prints for each
// flood the peak resident memory above the same process's idle peak, the
// longest the event loop went without running a 10 ms timer, whether every
// byte reached the log, the write() calls made for the log and the display's
// rate beside that of a bare reader of the same terminal in the same run.
// Each flood runs in a process of its own, so that one peak does not hide
// the next.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "display_face.h"
#include "display_session.h"
#include "line_monitor.h"
#include "main_window.h"
#include "session_outputs.h"
#include "terminal_line.h"

namespace {

using namespace vdisplay;

struct Flood {
  const char* name;
  size_t size;
  bool random;  // else bytes the display does not know (00)
};

const Flood kFloods[] = {
    {"10 MB random", 10'000'000, true},
    {"1 MiB unknown", 1 << 20, false},
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// write() calls of this process so far (all its threads).
long WriteCalls() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);)
    if (line.rfind("syscw:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Writes `bytes` to the terminal; counts its write() calls.
void Feed(const std::string& terminal, const std::vector<uint8_t>& bytes, long& calls) {
  const int writer = open(terminal.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  for (size_t done = 0; writer >= 0 && done < bytes.size(); ++calls) {
    const ssize_t n = write(writer, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (writer >= 0) close(writer);
}

// The reference: the same bytes through a pseudo-terminal to a reader that
// does nothing but read() them, in MB/s.
double BareReaderRate(const std::vector<uint8_t>& bytes) {
  std::string error;
  std::unique_ptr<TerminalLine> line = TerminalLine::OpenPseudoTerminal(error);
  if (!line) return 0;
  long calls = 0;
  QElapsedTimer clock;
  clock.start();
  std::thread feed(Feed, line->TerminalPath(), std::cref(bytes), std::ref(calls));
  std::vector<uint8_t> got;
  size_t total = 0;
  while (total < bytes.size()) {
    pollfd p{line->ReadDescriptor(), POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    got.clear();
    if (!line->ReadAvailable(got)) break;
    total += got.size();
  }
  const qint64 elapsed = std::max<qint64>(clock.nsecsElapsed() / 1000, 1);
  feed.join();
  return total / static_cast<double>(elapsed);
}

// Sum of the bytes in the log's last field, so that every byte is counted.
size_t LoggedBytes(const std::string& path) {
  std::ifstream in(path);
  size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.rfind('\t');
    if (tab == std::string::npos || tab + 1 == line.size()) continue;
    count += (line.size() - tab) / 3;  // "XX" and a separator each
  }
  return count;
}

int RunFlood(const Flood& flood, bool with_window, int argc, char** argv) {
  QApplication app(argc, argv);
  std::string error;
  std::unique_ptr<TerminalLine> line = TerminalLine::OpenPseudoTerminal(error);
  if (!line) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string terminal = line->TerminalPath();
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<DisplaySession> headless;
  if (with_window) {
    window = std::make_unique<MainWindow>(std::move(line), QString());
    window->show();
  } else {
    headless = std::make_unique<DisplaySession>(std::move(line));
  }
  DisplaySession& session = window ? window->Session() : *headless;
  char log_path[] = "/tmp/vdisplay-flood-XXXXXX";
  int log_fd = mkstemp(log_path);
  close(log_fd);
  session.SetLog(EntryLog::Open(log_path, error));

  std::vector<uint8_t> bytes(flood.size, 0);
  if (flood.random) {
    std::mt19937 generator(7);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
  }
  PaintCounter face_paints;
  if (window) window->Face().installEventFilter(&face_paints);
  // Idle: the window shown and drawn, the line open, before the flood.
  // Each phase runs in a loop of its own: QApplication::quit() would also
  // close the window.
  QEventLoop idle;
  QTimer::singleShot(300, &idle, &QEventLoop::quit);
  idle.exec();
  const long idle_kb = PeakKb();
  const int idle_paints = face_paints.paints;
  face_paints.paints = 0;

  const double bare_rate = BareReaderRate(bytes);
  long feed_calls = 0;
  const long writes_before = WriteCalls();
  std::thread feed(Feed, terminal, std::cref(bytes), std::ref(feed_calls));
  QElapsedTimer clock, since_tick;
  clock.start();
  since_tick.start();
  qint64 longest_stall = 0;
  QEventLoop flooding;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest_stall = std::max(longest_stall, since_tick.restart());
    if (session.BytesReceived() >= bytes.size()) flooding.quit();
  });
  ticker.start(10);
  flooding.exec();
  const qint64 elapsed = clock.elapsed();
  feed.join();
  session.Finish();
  const long log_calls = WriteCalls() - writes_before - feed_calls;
  const long flood_kb = PeakKb();
  const size_t logged = LoggedBytes(log_path);
  unlink(log_path);
  const double rate = bytes.size() / 1e3 / std::max<qint64>(elapsed, 1);

  std::printf(
      "%-14s %-8s  idle %6ld kB  peak %+7ld kB (limit +102400)  loop stall %4lld ms  "
      "logged %zu of %zu%s\n"
      "%27s %6.1f MB/s, a bare reader %6.1f MB/s (%.1f %%), %ld write() calls for the log\n",
      flood.name, with_window ? "window" : "headless", idle_kb, flood_kb - idle_kb,
      static_cast<long long>(longest_stall), logged, bytes.size(),
      logged == bytes.size() ? "" : "  MISSING BYTES", "", rate, bare_rate,
      100 * rate / std::max(bare_rate, 1e-9), log_calls);
  if (window)
    std::printf("%27s monitor keeps %zu entries, face painted %d times idle, %d during the flood\n",
                "", window->Monitor().Entries().size(), idle_paints, face_paints.paints);
  return logged == bytes.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int failures = 0;
  for (const Flood& flood : kFloods)
    for (bool with_window : {true, false}) {
      std::fflush(stdout);
      pid_t child = fork();
      if (child == 0) {
        int status = RunFlood(flood, with_window, argc, argv);
        std::fflush(stdout);
        _exit(status);
      }
      int status = 0;
      waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
  return failures == 0 ? 0 : 1;
}
