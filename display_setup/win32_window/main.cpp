// SPDX-License-Identifier: MIT
// Skarnel for Windows: start-up and shutdown.
#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <memory>

#include "main_form.h"
#include "vardlink_calls.h"
#include "win32_form.h"

namespace {

// SKARNEL_QUIT_WHEN_SHOWN set: the window closes once it has been drawn
// (start-up measurements).
bool QuitWhenShown() {
  wchar_t value[8] = {};
  return GetEnvironmentVariableW(L"SKARNEL_QUIT_WHEN_SHOWN", value, 8) > 0;
}

void ShowException(const char* what) {
  MessageBoxW(nullptr, skarnel::win32::Wide(what).c_str(), L"Skarnel", MB_ICONERROR | MB_OK);
}

void RunMainForm() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  auto form = std::make_unique<TMainForm>(skarnel::VardlinkCalls());
  MainForm = form.get();
  ShowWindow(form->Handle(), SW_SHOWNORMAL);
  UpdateWindow(form->Handle());
  bool quit_when_shown = QuitWhenShown();
  MSG message;
  for (;;) {
    // Every paint has been done once no message is waiting.
    if (quit_when_shown && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      GdiFlush();
      PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
      quit_when_shown = false;
    }
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    if (form->PreTranslate(message)) continue;
    if (form->Handle() && IsDialogMessageW(form->Handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    RunMainForm();
  } catch (const std::exception& error) {
    ShowException(error.what());
  } catch (...) {
    ShowException("");
  }
  return 0;
}
