// SPDX-License-Identifier: MIT
// skarnel.exe under Wine, driven from outside as an operator would: started
// with COM1 on a pseudo-terminal whose bytes wine_run.py's tap peer passes on
// to COM2, where this program reads them. Controls are found by their IDs
// and clicked with BM_CLICK.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "control_ids.h"
#include "display_buttons.h"
#include "form_description.h"

namespace {

namespace form = skarnel::form;
namespace win32 = skarnel::win32;
using Bytes = std::vector<uint8_t>;

std::wstring g_skarnel_path;  // the program under test, from the command line

constexpr DWORD kWaitMs = 15000;  // a bound on every wait; none is reached when all is well

std::string Hex(const Bytes& bytes) {
  std::string text;
  char digits[4];
  for (const uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", byte);
    text += digits;
  }
  return text;
}

Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Polls `done` until it holds or kWaitMs have passed.
template <typename F>
bool WaitFor(F&& done) {
  const ULONGLONG deadline = GetTickCount64() + kWaitMs;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(5);
  }
  return true;
}

std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, kWaitMs,
                      &length);
  return std::wstring(text, length);
}

// The far end of COM1, through the tap on COM2.
class Tap {
 public:
  Tap() {
    port_ = CreateFileW(L"\\\\.\\COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    if (port_ == INVALID_HANDLE_VALUE) return;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadTotalTimeoutConstant = kWaitMs;
    SetCommTimeouts(port_, &timeouts);
  }
  ~Tap() {
    if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
  }
  bool Open() const { return port_ != INVALID_HANDLE_VALUE; }

  // Reads `count` bytes, one at a time (Wine returns a longer read only at
  // its time-out); fewer when the wait ends first.
  Bytes Read(std::size_t count) {
    Bytes bytes;
    while (bytes.size() < count) {
      uint8_t byte = 0;
      DWORD got = 0;
      if (!ReadFile(port_, &byte, 1, &got, nullptr) || got == 0) break;
      bytes.push_back(byte);
    }
    return bytes;
  }

  // Whatever has arrived and not been read, waiting `ms` for more.
  Bytes Rest(DWORD ms) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadTotalTimeoutConstant = ms;
    SetCommTimeouts(port_, &timeouts);
    Bytes rest = Read(4096);
    timeouts.ReadTotalTimeoutConstant = kWaitMs;
    SetCommTimeouts(port_, &timeouts);
    return rest;
  }

 private:
  HANDLE port_ = INVALID_HANDLE_VALUE;
};

class SkarnelUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tap_.Open()) << "COM2 (the tap) cannot be opened: " << GetLastError();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + g_skarnel_path + L"\"";
    ASSERT_TRUE(CreateProcessW(g_skarnel_path.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &process_))
        << "cannot start skarnel.exe: " << GetLastError();
    ASSERT_TRUE(WaitFor([this] { return (window_ = OwnWindow(win32::kWindowClass, nullptr)); }))
        << "skarnel.exe shows no window";
    WaitForInputIdle(process_.hProcess, kWaitMs);
  }

  void TearDown() override {
    if (!process_.hProcess) return;
    if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, kWaitMs), WAIT_OBJECT_0)
        << "skarnel.exe did not end when its window was closed";
    DWORD code = 1;
    GetExitCodeProcess(process_.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }

  // A top-level window of the program under test.
  HWND OwnWindow(const wchar_t* window_class, const wchar_t* title) const {
    for (HWND found = nullptr; (found = FindWindowExW(nullptr, found, window_class, title));) {
      DWORD owner = 0;
      GetWindowThreadProcessId(found, &owner);
      if (owner == process_.dwProcessId) return found;
    }
    return nullptr;
  }

  struct Search {
    int id;
    HWND found;
  };
  static BOOL CALLBACK MatchId(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (GetDlgCtrlID(child) != search->id) return TRUE;
    search->found = child;
    return FALSE;
  }

  HWND Control(std::string_view name) const {
    Search search{win32::ControlId(form::kMainWindow, name), nullptr};
    EnumChildWindows(window_, MatchId, reinterpret_cast<LPARAM>(&search));
    EXPECT_TRUE(search.found) << "no control " << name;
    return search.found;
  }

  HWND Choice(std::string_view group, int index) const {
    return GetDlgItem(Control(group),
                      win32::ChoiceId(win32::ControlId(form::kMainWindow, group), index));
  }

  // A click that returns once the handler has.
  static void Click(HWND control) {
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_NORMAL, kWaitMs, &result));
  }
  void Click(std::string_view name) { Click(Control(name)); }

  void SetMemo(const wchar_t* text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(Control("Memo"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        kWaitMs, &result);
  }

  // Picks entry `index` of a list as the user does: the selection, then the
  // list's notification. Posted: a pick may end in the library's message box.
  void Pick(std::string_view list, int index) {
    HWND control = Control(list);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_NORMAL, kWaitMs,
                        &result);
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
  }

  HWND Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(process_.dwThreadId, &info);
    return info.hwndFocus;
  }

  void Key(HWND target, WPARAM key) {
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 1 | (3u << 30));
  }

  // The bytes of a click, and nothing more before the next one.
  void ExpectClickSends(std::string_view name, const Bytes& expected) {
    Click(name);
    EXPECT_EQ(Hex(tap_.Read(expected.size())), Hex(expected)) << "clicking " << name;
  }

  Tap tap_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// Every row of the display buttons' table, in the table's order, with the
// bytes the logic makes of it; "more.." first shows the hidden groups.
TEST_F(SkarnelUnderWine, EveryDisplayButtonSendsItsCommand) {
  Click("Button_moreTest");
  bool cursor_on = false;
  for (std::size_t i = 0; i < skarnel::kDisplayButtonCount; ++i) {
    const auto button = static_cast<skarnel::DisplayButton>(i);
    const skarnel::DisplayButtonRow& row = skarnel::RowOf(button);
    ExpectClickSends(row.name, skarnel::CommandBytes(button, true, cursor_on));
    if (row.handler == skarnel::CommandHandler::Cursor_onoff1Click) cursor_on = !cursor_on;
  }
  // "BK" picked: the font colour's background command.
  Click("RadioButton_bk");
  const auto red = skarnel::ButtonNamed("color_1");
  ExpectClickSends("color_1", skarnel::CommandBytes(red, false, false));
  EXPECT_EQ(Hex(tap_.Rest(200)), "");
}

// The memo's text as the display gets it, by character type and line button.
TEST_F(SkarnelUnderWine, MemoTextIsFramedByItsType) {
  const Bytes second_line = Bytes{0x1B, 0x51, 0x43} + BytesOf("roll at line2 !") + Bytes{0x0D};
  // The start memo, "Normal", "Skip Enter" with "all": the lines back to back.
  ExpectClickSends("UART_send", BytesOf("TALVEN Quenvale Zelm") + second_line);
  // Button "2" with "Digital Pipe".
  Click(Choice("RadioGroup_charType", 3));
  ExpectClickSends("Button_sendLine2", Bytes{0x1B, 0x51, 0x41} + second_line + Bytes{0x0D});
  // "QR Code" and "Bar Code": the first line that is not empty, framed.
  SetMemo(L"\r\nabc\r\ndef");
  Click(Choice("RadioGroup_charType", 1));
  ExpectClickSends("UART_send", Bytes{0x02, 0x33, 0x42} + BytesOf("abc") + Bytes{0x03});
  Click(Choice("RadioGroup_charType", 2));
  ExpectClickSends("UART_send", Bytes{0x02, 0x33, 0x52} + BytesOf("abc") + Bytes{0x03});
  // "Normal" without "Skip Enter": a line break between sent lines only.
  Click(Choice("RadioGroup_charType", 0));
  Click("CheckBox_StopEnter");
  SetMemo(L"abc\r\n\r\ndef\r\nghi");
  ExpectClickSends("UART_send", BytesOf("abc\r\ndef\r\nghi"));
  // Windows-1252 bytes, '?' for a character it lacks, bracketed hex raw.
  SetMemo(L"\u00e9\u20ac\u03a9[00]");
  ExpectClickSends("Button_sendLine1", Bytes{0xE9, 0x80, '?', 0x00});
  EXPECT_EQ(Hex(tap_.Rest(200)), "");
}

// "Open COM" opens, "Close COM" closes, and a command after reopening is
// written again.
TEST_F(SkarnelUnderWine, PortOpensClosesAndReopens) {
  HWND open = Control("UART_open");
  HWND status = Control("StatusBar");
  EXPECT_EQ(TextOf(open), L"Open COM");
  EXPECT_EQ(TextOf(status), L"Disconnect COM");
  Click(open);
  EXPECT_EQ(TextOf(open), L"Close COM");
  EXPECT_EQ(TextOf(status), L"Connect COM1");
  Click(open);
  EXPECT_EQ(TextOf(open), L"Open COM");
  EXPECT_EQ(TextOf(status), L"Disconnect COM");
  Click(open);
  EXPECT_EQ(TextOf(open), L"Close COM");
  ExpectClickSends("cSelfTest", {0x1F, 0x40});
  // Another baud rate reconnects at once.
  Pick("UART_baudrate", 9);
  EXPECT_TRUE(WaitFor([&] { return TextOf(status) == L"Connect COM1"; }));
  ExpectClickSends("cReset", {0x02, 0x32});
}

// A port that cannot be opened: the library's own box, titled "Error", and
// the window stays closed.
TEST_F(SkarnelUnderWine, MissingPortShowsTheLibrarysErrorBox) {
  Pick("UART_port", 2);  // COM3: not a device
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = OwnWindow(L"#32770", L"Error")); }))
      << "no message box titled Error";
  EXPECT_NE(GetDlgItem(box, 0xFFFF), nullptr);  // the box's text
  EXPECT_FALSE(TextOf(GetDlgItem(box, 0xFFFF)).empty());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
  EXPECT_EQ(TextOf(Control("UART_open")), L"Open COM");
  EXPECT_EQ(TextOf(Control("StatusBar")), L"Disconnect COM");
}

// Every control where the form puts it, and the window at its place with its
// client size: in pixels at 96 dpi, scaled by the screen's pixels per inch
// over 96 at another setting.
TEST_F(SkarnelUnderWine, EveryControlHasTheFormsRectangle) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  auto scaled = [dpi](int pixels) { return static_cast<long>(pixels * dpi / 96.0 + 0.5); };
  RECT outer;
  GetWindowRect(window_, &outer);
  EXPECT_EQ(outer.left, scaled(form::kMainWindow.left));
  EXPECT_EQ(outer.top, scaled(form::kMainWindow.top));
  RECT client;
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, scaled(form::kMainWindow.width)) << dpi << " dpi";
  EXPECT_EQ(client.bottom, scaled(form::kMainWindow.height)) << dpi << " dpi";
  for (const win32::PlacedControl& placed : win32::ControlsInOrder(form::kMainWindow)) {
    HWND control = Control(placed.row->name);
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    const form::Rect& want = placed.row->rect;
    EXPECT_EQ((std::vector<long>{place.left, place.top, place.right - place.left,
                                 place.bottom - place.top}),
              (std::vector<long>{scaled(want.left), scaled(want.top), scaled(want.width),
                                 scaled(want.height)}))
        << placed.row->name << " at " << dpi << " dpi";
  }
}

// "more.." shows the second set of groups in front of the first and hides it
// again; its caption stays.
TEST_F(SkarnelUnderWine, MoreShowsAndHidesTheSecondGroups) {
  const char* second[] = {"GroupBox_fontHigh", "GroupBox_row", "GroupBox_pipe", "GroupBox_color"};
  for (const char* group : second) EXPECT_FALSE(IsWindowVisible(Control(group))) << group;
  Click("Button_moreTest");
  for (const char* group : second) EXPECT_TRUE(IsWindowVisible(Control(group))) << group;
  // In front: the point in the middle of "Coommand Set" is "Font High"'s.
  RECT cmd;
  GetWindowRect(Control("GroupBox_cmd"), &cmd);
  POINT middle{(cmd.left + cmd.right) / 2 - 30, (cmd.top + cmd.bottom) / 2};
  HWND top = WindowFromPoint(middle);
  EXPECT_TRUE(top == Control("GroupBox_fontHigh") ||
              GetParent(top) == Control("GroupBox_fontHigh"));
  Click("Button_moreTest");
  for (const char* group : second) EXPECT_FALSE(IsWindowVisible(Control(group))) << group;
  EXPECT_EQ(TextOf(Control("Button_moreTest")), L"more..");
}

// Tab follows the form's focus order past what cannot take the focus: the
// hidden groups, the disabled "chars" group; a set of radio buttons takes it
// on its checked one.
TEST_F(SkarnelUnderWine, TabFollowsTheFocusOrder) {
  struct Case {
    const char* from;
    HWND to;
  };
  const Case cases[] = {
      {"UART_port", Control("UART_baudrate")},
      {"CheckBox_StopEnter", Choice("RadioGroup_charType", 0)},  // past RadioGroup_chars
      {"cursor_6", Control("cSelfTest")},                        // past the hidden groups
      {"Button_ASC1", Control("cClean2")},
  };
  AttachThreadInput(GetCurrentThreadId(), process_.dwThreadId, TRUE);
  for (const Case& each : cases) {
    HWND from = Control(each.from);
    SetFocus(from);
    ASSERT_TRUE(WaitFor([&] { return Focus() == from; })) << each.from;
    Key(from, VK_TAB);
    EXPECT_TRUE(WaitFor([&] { return Focus() == each.to; }))
        << "Tab from " << each.from << " went to control " << GetDlgCtrlID(Focus());
  }
  AttachThreadInput(GetCurrentThreadId(), process_.dwThreadId, FALSE);
}

// Tab leaves the memo without typing a tab; Enter clicks the focused button.
TEST_F(SkarnelUnderWine, TabLeavesTheMemoAndEnterClicksTheButton) {
  HWND memo = Control("Memo");
  const std::wstring text = TextOf(memo);
  // A click into the memo gives it the focus.
  DWORD_PTR result = 0;
  SendMessageTimeoutW(memo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), SMTO_NORMAL, kWaitMs,
                      &result);
  SendMessageTimeoutW(memo, WM_LBUTTONUP, 0, MAKELPARAM(5, 5), SMTO_NORMAL, kWaitMs, &result);
  ASSERT_TRUE(WaitFor([&] { return Focus() == memo; }));
  Key(memo, VK_TAB);
  // The memo is followed by "Open COM" in the tab order.
  ASSERT_TRUE(WaitFor([&] { return Focus() == Control("UART_open"); }))
      << "focus is on control " << GetDlgCtrlID(Focus());
  EXPECT_EQ(TextOf(memo), text);
  Key(Control("UART_open"), VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return TextOf(Control("UART_open")) == L"Close COM"; }));
}

// The window's client area as drawn (without a window manager, Wine draws no
// frame), into the 24-bit BMP file that SKARNEL_SCREENSHOT names
// (docs/images/, through scripts/screenshot-windows.sh).
TEST_F(SkarnelUnderWine, DISABLED_Screenshot) {
  wchar_t path[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"SKARNEL_SCREENSHOT", path, MAX_PATH), 0u);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(300);  // not a synchronisation: lets the X server show the last paint
  RECT client;
  GetClientRect(window_, &client);
  const int width = client.right;
  const int height = client.bottom;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  HDC source = GetDC(window_);
  BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  ReleaseDC(window_, source);
  GdiFlush();
  const DWORD row = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD size = row * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{
      0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
      sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  HANDLE out = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(out, &file, sizeof file, &written, nullptr);
  WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr);
  WriteFile(out, bits, size, &written, nullptr);
  CloseHandle(out);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace

// Unix paths (from the build) become paths on Wine's drive Z:.
std::wstring WindowsPath(const char* path) {
  std::wstring wide;
  for (const char* c = path; *c; ++c) wide += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return path[0] == '/' ? L"Z:" + wide : wide;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SKARNEL.EXE [gtest options]\n", argv[0]);
    return 2;
  }
  g_skarnel_path = WindowsPath(argv[1]);
  return RUN_ALL_TESTS();
}
