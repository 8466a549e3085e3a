// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <QCommandLineParser>

#include <charconv>
#include <cstring>

#include "qt_own_options.h"

namespace vdisplay {
namespace {

// Turns the command line into an Options value or an error message. ParseOptions is the strict
// path: it stops at the first problem, fills the error and returns nullopt. NeedsNoWindow runs
// that path over the raw argv, while WantsBackground reads a single flag and ignores errors. Each
// call builds its own Parser, so no state passes between calls, and the help text comes from the
// same declarations.
const char* const kDescription =
    "Stands in for a customer display on a serial line. Without --device, opens a\n"
    "pseudo-terminal pair and prints the terminal's path.";

// The whole text has to be a number: "9600" gives 9600, but "9600x" stops before the x and is
// refused, as are empty text, "+5" and values too large for int. "-1" parses and is then refused,
// so the -1 that stands for "not given" in quit_after_ms cannot be typed.
std::optional<int> NonNegativeNumber(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

struct Parser {
  QCommandLineParser parser;
  QCommandLineOption help{{"h", "help"}, "Show this help and end."};
  QCommandLineOption version{{"v", "V", "version"}, "Show the version and end."};
  QCommandLineOption link{"link", "Also put a symbolic link to the terminal at PATH.", "PATH"};
  QCommandLineOption device{"device", "Listen on an existing serial device instead.", "PATH"};
  QCommandLineOption baud{"baud", "Line speed for --device, any rate (default 9600).", "N"};
  QCommandLineOption headless{"headless", "Run without a window (no display server needed)."};
  QCommandLineOption log{"log",
                         "Write every monitor entry to FILE, one a line: time, command, detail, "
                         "bytes in hex, separated by tabs; written whenever the line goes quiet. "
                         "- is standard output.",
                         "FILE"};
  QCommandLineOption face{"face", "Write the face's rows to FILE whenever they change.", "FILE"};
  QCommandLineOption quit_after{"quit-after-ms", "End after N milliseconds.", "N"};
  QCommandLineOption background{
      "background",
      "Run in the background: return once the terminal and the link are ready, with their "
      "lines printed."};
  QCommandLineOption pid_file{"pid-file", "Write the process id to FILE, removed at the end.",
                              "FILE"};

  Parser() {
    parser.setApplicationDescription(kDescription);
    // Makes -link mean --link; otherwise it would be read as the bundle -l -i -n -k.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(
        {help, version, link, device, baud, headless, log, face, quit_after, background, pid_file});
    // Before QApplication they are still on the command line.
    qt_options::Declare(parser);
  }
};

}  // namespace

// The checks run in a fixed order (syntax, stray arguments, texts, numbers, conflict), so only the
// first problem is reported. --help does not cut them short: with a stray argument it still fails.
std::optional<Options> ParseOptions(const QStringList& arguments, std::string& error) {
  Parser p;
  if (!p.parser.parse(arguments)) {
    error = p.parser.errorText().toStdString();
    return std::nullopt;
  }
  if (!p.parser.positionalArguments().isEmpty()) {
    error = "unexpected argument " + p.parser.positionalArguments().first().toStdString();
    return std::nullopt;
  }
  Options options;
  options.help = p.parser.isSet(p.help);
  options.version = p.parser.isSet(p.version);
  options.headless = p.parser.isSet(p.headless);
  options.background = p.parser.isSet(p.background);
  // Ties an option to the field it fills. The references point into the local options, so the loop
  // writes straight into the result.
  struct Text {
    const QCommandLineOption& option;
    std::string& value;
  };
  for (const Text& t : {Text{p.link, options.link_path}, Text{p.device, options.device_path},
                        Text{p.log, options.log_path}, Text{p.face, options.face_path},
                        Text{p.pid_file, options.pid_file}}) {
    if (!p.parser.isSet(t.option)) continue;
    t.value = p.parser.value(t.option).toStdString();
    // An explicit "--log=" is refused because an empty path already means that the option was not
    // given; the --link and --device check below relies on that.
    if (t.value.empty()) {
      error = "--" + t.option.names().first().toStdString() + " needs a value";
      return std::nullopt;
    }
  }
  struct Number {
    const QCommandLineOption& option;
    int& value;
  };
  for (const Number& n :
       {Number{p.baud, options.baud_rate}, Number{p.quit_after, options.quit_after_ms}}) {
    // An option that was not given keeps the default from Options, such as 9600 for the speed.
    if (!p.parser.isSet(n.option)) continue;
    std::string text = p.parser.value(n.option).toStdString();
    std::optional<int> number = NonNegativeNumber(text);
    if (!number) {
      error = "--" + n.option.names().first().toStdString() + " needs a number, not " + text;
      return std::nullopt;
    }
    n.value = *number;
  }
  if (!options.link_path.empty() && !options.device_path.empty()) {
    error = "--link and --device exclude each other";
    return std::nullopt;
  }
  return options;
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  // The parser skips the first entry as the program name; without it the first real argument would
  // be lost.
  QStringList arguments{kProgramName};
  for (const std::string& arg : args) arguments << QString::fromStdString(arg);
  return ParseOptions(arguments, error);
}

// The message is dropped here, so a caller that gets true for wrong arguments must parse again to
// learn what was wrong.
bool NeedsNoWindow(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  std::string error;
  // An error is reported without a window.
  const std::optional<Options> options = ParseOptions(arguments, error);
  return !options || options->headless || options->help || options->version;
}

bool WantsBackground(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  Parser p;
  // Qt's own options are unknown here; the known ones are still taken.
  p.parser.parse(arguments);
  return p.parser.isSet(p.background);
}

std::string Usage() {
  // Qt names the program by the path it was started as.
  QString text = Parser().parser.helpText();
  const QString start = "Usage: ";
  const qsizetype end = text.indexOf(" [options]");
  // Also covers text without " [options]", where end is -1. For "Usage: ./vd [options]" start is 7
  // long and end is 11, so the four characters "./vd" are replaced.
  if (text.startsWith(start) && end > start.size())
    text.replace(start.size(), end - start.size(), kProgramName);
  return text.toStdString();
}

}  // namespace vdisplay
