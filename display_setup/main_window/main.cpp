// Skarnel: start-up and shutdown.
#include <chrono>
#include <memory>

#include "main_form.h"
#include "message_presenter.h"
#include "skarnel_application.h"
#include "startup_probe.h"

namespace {

void RunMainForm(SkarnelApplication& application, std::chrono::steady_clock::time_point started) {
  skarnel::InstallMessagePresenter();
  auto form = std::make_unique<TMainForm>();
  MainForm = form.get();
  form->show();
  QuitWhenFirstShownIfAsked(*form, started);
  application.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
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
