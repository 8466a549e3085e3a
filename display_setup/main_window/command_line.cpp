// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <project_version.h>

#include <QCommandLineParser>
#include <QStringList>
#include <string_view>

#include "qt_own_options.h"

namespace skarnel {
namespace {

// Turns argv into a CommandLine without needing an application object. ReadCommandLine collects
// the words, has a QCommandLineParser that knows both this program's options and Qt's check them,
// and then answers, refuses or lets the start go on. Finish and Refuse supply the exit code; if
// neither runs, exit_code stays empty and the caller gets just the platform and display values.
constexpr std::string_view kUsage =
    "Usage: skarnel [QT-OPTION...]\n"
    "       skarnel --help | --version\n"
    "Sends set-up and test commands to a point-of-sale customer display on a serial port.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -display NAME, -style NAME, ...) are accepted.\n"
    "\n"
    "Environment:\n"
    "  VARDLINK_COMn    the device of port COMn (n = 1 to 16), e.g. VARDLINK_COM1=/dev/ttyUSB0\n"
    "  XDG_CONFIG_HOME  holds the user's port map vardlink/ports (default ~/.config)\n"
    "  VARDLINK_TRACE   a file (or \"stderr\") that records every call and byte on the line\n"
    "See skarnel(1).\n";

// 0 once the text is out; 1, with a message, when it could not be written
// (a full disk, a closed pipe).
int Finish(std::FILE* out, std::FILE* err) {
  // The flush brings out a full disk here, while the exit code can still change; ferror catches an
  // earlier failed write that a clean flush would not report.
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  std::fputs("skarnel: could not write to standard output\n", err);
  return 1;
}

int Refuse(const QString& error, std::FILE* err) {
  std::fprintf(err, "skarnel: %s\nTry 'skarnel --help'.\n", error.toLocal8Bit().constData());
  return 2;
}

// The unknown option as it was written, with its dashes and without a value.
QString AsWritten(const QStringList& arguments, const QString& name) {
  // Skipping the program's name needs a non-empty list, which ReadCommandLine ensures.
  for (const QString& argument : arguments.sliced(1)) {
    if (argument == "--") break;
    // The parser reports names without dashes: for "--colour=red" it gives "colour", and the word
    // cut at '=' matches as "--colour".
    const QString bare = argument.section('=', 0, 0);
    if (bare == "-" + name || bare == "--" + name) return bare;
  }
  return name;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (arguments.isEmpty()) arguments << "skarnel";

  QCommandLineParser parser;
  // Qt's options are words after one dash (-platform), as ours may be.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Descriptions stay empty because the help text is kUsage, so a new option needs its line there.
  const QCommandLineOption help({"h", "help"}, "");
  const QCommandLineOption version({"V", "version"}, "");
  parser.addOption(help);
  parser.addOption(version);
  qt_options::Declare(parser);

  CommandLine line;
  // parse() only reports errors, whereas process() would print and exit by itself. Errors come
  // before answers: "--help --bogus" is refused with 2.
  if (!parser.parse(arguments)) {
    // No unknown names means another kind of error, such as a missing value, which errorText()
    // describes.
    const QStringList unknown = parser.unknownOptionNames();
    line.exit_code =
        Refuse(unknown.isEmpty() ? parser.errorText()
                                 : "unknown option '" + AsWritten(arguments, unknown.first()) + "'",
               err);
    return line;
  }
  if (!parser.positionalArguments().isEmpty()) {
    line.exit_code =
        Refuse("unexpected argument '" + parser.positionalArguments().first() + "'", err);
    return line;
  }
  if (parser.isSet(help)) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), out);
    line.exit_code = Finish(out, err);
  } else if (parser.isSet(version)) {
    std::fprintf(out, "skarnel %s\n", SKARNEL_VERSION);
    line.exit_code = Finish(out, err);
  }
  line.platform = parser.value("platform").toStdString();
  line.display = parser.value("display").toStdString();
  return line;
}

}  // namespace skarnel
