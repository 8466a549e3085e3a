// SPDX-License-Identifier: MIT
// A window with the main window's frame and client size and nothing in it,
// closing once drawn: what any Win32 window costs to start under the same
// Wine.
#include <windows.h>

#include "form_description.h"

namespace {

// Shows one empty window and posts WM_CLOSE the first time the message queue runs empty.
// DefWindowProcW answers that by destroying the window, WM_DESTROY then posts the quit message,
// and GetMessageW returning 0 ends the loop in WinMain.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = L"BareWindow";
  RegisterClassExW(&window_class);
  const skarnel::form::Window& form = skarnel::form::kMainWindow;
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // The form gives the client size, so the frame is added around it; left and top can turn
  // negative, hence the subtractions below.
  RECT frame{0, 0, form.width, form.height};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, L"BareWindow", L"Bare", kStyle, form.left, form.top,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG message;
  bool closing = false;
  for (;;) {
    // PM_NOREMOVE only looks, leaving the message for GetMessageW below. The closing flag keeps
    // WM_CLOSE from being posted twice.
    if (!closing && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      GdiFlush();
      PostMessageW(window, WM_CLOSE, 0, 0);
      closing = true;
    }
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
