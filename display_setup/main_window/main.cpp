// SPDX-License-Identifier: MIT
// Skarnel: start-up and shutdown.
#include <chrono>
#include <memory>

#include "command_line.h"
#include "display_failure.h"
#include "form_builder.h"
#include "main_form.h"
#include "message_presenter.h"
#include "skarnel_application.h"
#include "startup_aside.h"
#include "startup_probe.h"

namespace {

void RunMainForm(SkarnelApplication& application, StartupAside& aside,
                 std::chrono::steady_clock::time_point started) {
  aside.ApplicationReady();
  // The form's first control starts the accessibility bridge, which waits on
  // the session bus that the start-up thread is connecting: its fonts are
  // loaded first.
  skarnel::form::LoadFaces(skarnel::form::kMainWindow);
  skarnel::InstallMessagePresenter();
  auto form = std::make_unique<TMainForm>();
  MainForm = form.get();
  form->show();
  QuitWhenFirstShownIfAsked(*form, started);
  application.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  const skarnel::CommandLine command_line = skarnel::ReadCommandLine(argc, argv, stdout, stderr);
  if (command_line.exit_code) return *command_line.exit_code;
  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<SkarnelApplication> application;
  StartupAside aside;  // ends before the application does
  try {
    {
      const skarnel::DisplayFailureGuard no_display(command_line);
      application = std::make_unique<SkarnelApplication>(argc, argv);
    }
    RunMainForm(*application, aside, started);
  } catch (...) {
    skarnel::ShowCurrentException();
  }
  skarnel::RemoveMessagePresenter();
  return 0;
}
