// SPDX-License-Identifier: MIT
#include "display_failure.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace skarnel {
namespace {

// Filters Qt's messages for as long as a DisplayFailureGuard lives. The constructor prepares the
// no-display line and installs HandleWhileStarting, which ends the process with that line, holds a
// message back or passes it on. The destructor reinstates the earlier handler and replays what was
// held, in order. HeldMessage owns copies of the strings because a message context carries only
// bare pointers.
struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

// One guard at a time: a message handler has no state of its own.
std::string g_no_display_message;
QtMessageHandler g_previous_handler = nullptr;
std::vector<HeldMessage> g_held;

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // The handler is live a moment before the constructor has stored the previous one, so null must
  // work here.
  if (g_previous_handler) {
    g_previous_handler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
  }
}

void HandleWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::string_view category = context.category ? context.category : "";
  if (type == QtFatalMsg && text.contains("platform plugin")) {
    std::fprintf(stderr, "%s\n", g_no_display_message.c_str());
    // _Exit need not flush C streams, so the line is pushed out first.
    std::fflush(stderr);
    // The start-up thread may still be running: no destructors.
    std::_Exit(1);
  }
  // Matches subcategories too, such as "qt.qpa.xcb". Other fatal messages are never held, since Qt
  // aborts once the handler returns.
  if (category.starts_with("qt.qpa") && type != QtFatalMsg) {
    g_held.push_back({type, context.file ? context.file : "",
                      context.function ? context.function : "", std::string(category), context.line,
                      text});
    return;
  }
  PassOn(type, context, text);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string NoDisplayMessage(const CommandLine& line) {
  std::string platform = line.platform.empty() ? Environment("QT_QPA_PLATFORM") : line.platform;
  // Keeps the first platform of a list, without its parameters: "wayland;xcb" gives "wayland".
  // Without a separator the whole text stays.
  platform = platform.substr(0, platform.find_first_of(";:"));
  const std::string display = line.display.empty() ? Environment("DISPLAY") : line.display;
  const std::string advice = "; set DISPLAY, or start with -platform offscreen";
  if (!platform.empty() && platform != "xcb")
    return "skarnel: no display: Qt's platform '" + platform + "' could not start" + advice;
  if (display.empty()) return "skarnel: no display: DISPLAY is not set" + advice;
  return "skarnel: no display: no X server answers at " + display + advice;
}

DisplayFailureGuard::DisplayFailureGuard(const CommandLine& line) {
  // Composed before the handler goes in, which may need it at once.
  g_no_display_message = NoDisplayMessage(line);
  g_previous_handler = qInstallMessageHandler(HandleWhileStarting);
}

DisplayFailureGuard::~DisplayFailureGuard() {
  // Comes before the replay, so that new messages no longer add to g_held while the loop walks it.
  qInstallMessageHandler(g_previous_handler);
  for (const HeldMessage& held : g_held) {
    const QMessageLogContext context(held.file.c_str(), held.line, held.function.c_str(),
                                     held.category.c_str());
    PassOn(held.type, context, held.text);
  }
  g_held.clear();
}

}  // namespace skarnel
