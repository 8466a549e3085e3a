// SPDX-License-Identifier: MIT
// Skarnel: start-up and shutdown.
#include <QAccessible>
#include <chrono>
#include <memory>

#include "command_line.h"
#include "fonts_aside.h"
#include "main_form.h"
#include "message_presenter.h"
#include "skarnel_application.h"
#include "startup_probe.h"

namespace {

void RunMainForm(SkarnelApplication& application, FontsAside& fonts,
                 std::chrono::steady_clock::time_point started) {
  fonts.ApplicationReady();
  // Starts the accessibility bridge (it may wait on the session bus) while
  // the font database loads.
  QAccessible::isActive();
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
  FontsAside fonts;  // ends before the application does
  try {
    application = std::make_unique<SkarnelApplication>(argc, argv);
    RunMainForm(*application, fonts, started);
  } catch (...) {
    skarnel::ShowCurrentException();
  }
  skarnel::RemoveMessagePresenter();
  return 0;
}
