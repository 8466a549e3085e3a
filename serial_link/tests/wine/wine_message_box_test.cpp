// SPDX-License-Identifier: MIT
// The default presenter: a message box without owner, titled "Error", with
// the error icon and one OK button. A window hook reads the box and closes
// it, so the test needs a display (wine_run.py --display starts Xvfb).
#include "wine_support.h"

namespace wine_test {
namespace {

struct SeenBox {
  int count = 0;
  bool owned = false;
  bool icon = false;
  int buttons = 0;
  std::wstring title, text, button;
};

SeenBox seen;
HHOOK hook = nullptr;

BOOL CALLBACK InspectChild(HWND child, LPARAM) {
  wchar_t class_name[32] = {};
  GetClassNameW(child, class_name, 32);
  wchar_t text[256] = {};
  GetWindowTextW(child, text, 256);
  if (!lstrcmpiW(class_name, L"Button")) {
    seen.buttons++;
    seen.button = text;
  } else if (!lstrcmpiW(class_name, L"Static")) {
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      seen.icon = true;
    } else if (*text) {
      seen.text = text;
    }
  }
  return TRUE;
}

bool IsDialog(HWND window) {
  wchar_t class_name[16] = {};
  GetClassNameW(window, class_name, 16);
  return !lstrcmpW(class_name, L"#32770");
}

// Answers the box with OK once it is up, and reads it just before it goes.
LRESULT CALLBACK WatchBox(int code, WPARAM wparam, LPARAM lparam) {
  HWND window = reinterpret_cast<HWND>(wparam);
  if (code == HCBT_ACTIVATE && IsDialog(window)) {
    PostMessageW(window, WM_COMMAND, IDOK, 0);
  } else if (code == HCBT_DESTROYWND && IsDialog(window)) {
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    seen.count++;
    seen.title = title;
    seen.owned = GetWindow(window, GW_OWNER) != nullptr;
    EnumChildWindows(window, InspectChild, 0);
  }
  return CallNextHookEx(hook, code, wparam, lparam);
}

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? n : 0);
  return wide;
}

class WineMessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = SeenBox{};
    VardlinkSetMessagePresenter(nullptr);
    hook = SetWindowsHookExW(WH_CBT, WatchBox, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
  }
  void TearDown() override {
    UnhookWindowsHookEx(hook);
    CloseCom232();
  }
  // Whether a box came up at all; without a display Wine shows none.
  bool BoxShown() const { return seen.count > 0; }
};

TEST_F(WineMessageBox, FixedTextIsShownInAnErrorBox) {
  ASSERT_NE(OpenCom232(kCom1), -1);
  EXPECT_EQ(SetupCom232(9600, 8, 3, 0, 500), 0);
  if (!BoxShown()) GTEST_SKIP() << "no display: Wine shows no message box";
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.title, L"Error");
  EXPECT_EQ(seen.text, L"\u505C\u6B62\u4F4D\u9519!");  // 停止位错!
  EXPECT_TRUE(seen.icon);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_FALSE(seen.owned);
}

TEST_F(WineMessageBox, FailedOpenShowsTheSystemTextAndWhatHelps) {
  EXPECT_EQ(OpenCom232(kUnopenablePort), -1);
  if (!BoxShown()) GTEST_SKIP() << "no display: Wine shows no message box";
  EXPECT_EQ(seen.title, L"Error");
  EXPECT_EQ(seen.text, Wide(SystemText(ERROR_ACCESS_DENIED) + "\n" + kInUseAdvice));
}

}  // namespace
}  // namespace wine_test
