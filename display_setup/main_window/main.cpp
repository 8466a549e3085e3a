// SPDX-License-Identifier: MIT
// Skarnel: start-up and shutdown.
#include <QAccessible>
#include <QFontDatabase>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "command_line.h"
#include "main_form.h"
#include "message_presenter.h"
#include "skarnel_application.h"
#include "startup_probe.h"

namespace {

// Loads the font database in the background while the accessibility bridge
// starts (it waits on the session bus); the form's first font query then
// finds the database loaded or waits for it.
std::jthread LoadFontsAside() {
  std::jthread loader;
  try {
    loader = std::jthread([] { QFontDatabase::families(); });
  } catch (const std::system_error&) {
    // No thread: the form loads the fonts itself.
  }
  QAccessible::isActive();
  return loader;
}

void RunMainForm(SkarnelApplication& application, std::chrono::steady_clock::time_point started) {
  const std::jthread font_loader = LoadFontsAside();
  skarnel::InstallMessagePresenter();
  auto form = std::make_unique<TMainForm>();
  MainForm = form.get();
  form->show();
  QuitWhenFirstShownIfAsked(*form, started);
  application.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto exit_code = skarnel::AnswerInformationOptions(argc, argv, stdout))
    return *exit_code;
  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<SkarnelApplication> application;
  try {
    application = std::make_unique<SkarnelApplication>(argc, argv);
    RunMainForm(*application, started);
  } catch (...) {
    skarnel::ShowCurrentException();
  }
  skarnel::RemoveMessagePresenter();
  return 0;
}
