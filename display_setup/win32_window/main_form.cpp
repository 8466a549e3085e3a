// SPDX-License-Identifier: MIT
#include "main_form.h"

#include <commctrl.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "control_ids.h"
#include "windows1252.h"

using skarnel::DisplayButton;

// Creates the main window from the form description and joins it to the connection, command and
// text logic. The constructor creates the window, builds the controls, looks up their handles and
// only then starts the logic. Messages pass from WindowProc through OnMessage to Command, which
// finds the handler for a control; the handlers forward to logic_, which reads and changes the
// controls through this class's own methods. window_ is null until creation has finished and again
// after WM_DESTROY, and several methods rely on that.
TMainForm* MainForm = nullptr;

namespace {

namespace form = skarnel::form;

// A fixed dialog-like frame: system menu and minimise button only.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// The window's handler of each ClickHandler.
constexpr void (TMainForm::*ClickMethod(form::ClickHandler handler))(HWND) {
  switch (handler) {
    case form::ClickHandler::kUartOpenClick:
      return &TMainForm::UART_openClick;
    case form::ClickHandler::kUartSendClick:
      return &TMainForm::UART_sendClick;
    case form::ClickHandler::kButtonSendLine1Click:
      return &TMainForm::Button_sendLine1Click;
    case form::ClickHandler::kCheckBoxStopEnterClick:
      return &TMainForm::CheckBox_StopEnterClick;
    case form::ClickHandler::kButtonMoreTestClick:
      return &TMainForm::Button_moreTestClick;
  }
  // Command calls the result directly, so each handler named in kClickBindings needs a case above.
  return nullptr;
}

std::wstring TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The buffer has one extra place for the terminating zero; resizing to the count actually copied
  // removes it and any unused rest.
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
  return text;
}

bool IsPushButton(HWND control) {
  wchar_t window_class[16] = {};
  GetClassNameW(control, window_class, 16);
  // These low style bits mean something else for other window classes, hence the class name check
  // beside them.
  const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(window_class, L"BUTTON") == 0 &&
         (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

bool Checked(HWND button) {
  return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Pixels per inch over 96: the form is laid out for 96.
double ScreenScale() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // 120 dpi gives 1.25 and 144 gives 1.5; an unusable answer falls back to the unscaled layout.
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

void ShowError(HWND owner, const char* what) {
  MessageBoxW(owner, skarnel::win32::Wide(what).c_str(), L"Skarnel", MB_ICONERROR | MB_OK);
}

}  // namespace

// logic_ receives this form before any control exists, so nothing may be asked of it until
// FindControls has run.
TMainForm::TMainForm(skarnel::SerialLinkCalls& link) : logic_(link, *this) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // A class brush may be a system colour index, which has to be passed plus one.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = skarnel::win32::kWindowClass;
  RegisterClassExW(&window_class);

  const form::Window& description = form::kMainWindow;
  const double scale = ScreenScale();
  // Rounds to the nearest pixel: at scale 1.25, 10 becomes 12.5 and then 13, while 13 becomes
  // 16.25 and then 16.
  auto scaled = [scale](int pixels) { return static_cast<int>(pixels * scale + 0.5); };
  RECT frame{0, 0, scaled(description.width), scaled(description.height)};
  // The description gives the size of the client area; this grows the rectangle by the caption and
  // borders so that the controls fit inside.
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  // The last argument hands this object to WindowProc, which stores it when WM_NCCREATE arrives.
  window_ = CreateWindowExW(
      0, skarnel::win32::kWindowClass, skarnel::win32::Wide(description.caption).c_str(),
      kWindowStyle, scaled(description.left), scaled(description.top), frame.right - frame.left,
      frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (!window_) throw std::runtime_error("cannot create the main window");
  form_.Build(window_, description, scale);
  FindControls();
  // Must stay last: the logic may now use the control handles found above.
  logic_.connection.Construct();
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
  // After a normal close WM_DESTROY has already cleared window_, so the window is not destroyed
  // twice.
  if (window_) DestroyWindow(window_);
}

HWND TMainForm::FindControl(const char* name) const {
  HWND control = form_.Find(name);
  // Fails at start-up with the missing name, so the handles need no null checks later.
  if (!control) throw std::logic_error(std::string("form has no control ") + name);
  return control;
}

// Every push button runs a handler; one without is a fault of the tables,
// reported at start-up.
void TMainForm::FindControls() {
  StatusBar = FindControl("StatusBar");
  UART_port = FindControl("UART_port");
  UART_open = FindControl("UART_open");
  UART_baudrate = FindControl("UART_baudrate");
  Memo = FindControl("Memo");
  for (std::size_t i = 0; i < Button_sendLine.size(); ++i) {
    Button_sendLine[i] = FindControl(("Button_sendLine" + std::to_string(i + 1)).c_str());
  }
  CheckBox_StopEnter = FindControl("CheckBox_StopEnter");
  RadioGroup_chars = FindControl("RadioGroup_chars");
  RadioGroup_charType = FindControl("RadioGroup_charType");
  GroupBox_fontHigh = FindControl("GroupBox_fontHigh");
  GroupBox_color = FindControl("GroupBox_color");
  RadioButton_ft = FindControl("RadioButton_ft");
  GroupBox_row = FindControl("GroupBox_row");
  GroupBox_pipe = FindControl("GroupBox_pipe");
  for (std::size_t i = 0; i < skarnel::kDisplayButtonCount; ++i) {
    // The position in this array is the DisplayButton value: Command casts the index back, so the
    // order of kDisplayButtons must match the enum.
    display_buttons_[i] = FindControl(std::string(skarnel::kDisplayButtons[i].name).c_str());
  }
  for (const form::Control& row : form::kMainWindow.controls) {
    const form::Container* container = form::FindContainer(form::kMainWindow, row.name);
    if (!container) continue;
    for (const form::Control& child : container->controls) {
      if (child.kind != form::Kind::kButton) continue;
      // A button counts as bound when its name is in kDisplayButtons or kClickBindings, the same
      // two tables that Command searches on a click.
      bool bound = false;
      for (const skarnel::DisplayButtonRow& button : skarnel::kDisplayButtons) {
        bound = bound || button.name == child.name;
      }
      for (const form::ClickBinding& binding : form::kClickBindings) {
        bound = bound || std::string_view(binding.control) == child.name;
      }
      if (!bound) throw std::logic_error(std::string("button ") + child.name + " has no handler");
    }
  }
  // The starting selections, against which Picked later decides whether something has changed.
  port_index_ = PortIndex();
  baud_index_ = static_cast<int>(SendMessageW(UART_baudrate, CB_GETCURSEL, 0, 0));
}

LRESULT CALLBACK TMainForm::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    // Kept in the window itself, so that later messages, which carry no creation data, find their
    // object.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Covers messages before WM_NCCREATE, those sent while CreateWindowExW is still running, and
  // those after WM_DESTROY; in each case the form is not ready to handle them.
  if (!self || !self->window_) return DefWindowProcW(hwnd, message, wparam, lparam);
  // An exception in a handler is shown, and the window goes on.
  try {
    return self->OnMessage(message, wparam, lparam);
  } catch (const std::exception& error) {
    ShowError(hwnd, error.what());
  } catch (...) {
    ShowError(hwnd, "");
  }
  return 0;
}

LRESULT TMainForm::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // A control's notification carries its handle in lparam; menu and accelerator commands carry
      // zero and are ignored.
      if (lparam) Command(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      return form_.ControlColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_CLOSE:
      // Runs while the window and its controls still exist; DestroyWindow then sends WM_DESTROY
      // before it returns.
      MainWinClose(window_);
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // From here on WindowProc passes messages to the default handling, and the destructor leaves
      // the window alone.
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void TMainForm::Command(HWND control, int code) {
  if (control == UART_port || control == UART_baudrate) {
    // While the list is open, a selection is only a pick once it closes.
    const bool dropped = SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0) != 0;
    // Moving through an open list with the arrow keys sends CBN_SELCHANGE at each step, which is
    // ignored; CBN_CLOSEUP then reports the result once. On a closed list each change counts
    // immediately. If both codes get through for one pick, Picked drops the second because the
    // index is unchanged.
    if ((code == CBN_SELCHANGE && !dropped) || code == CBN_CLOSEUP) Picked(control);
    return;
  }
  if (control == Memo) return;
  if (code != BN_CLICKED) return;
  for (std::size_t i = 0; i < display_buttons_.size(); ++i) {
    if (display_buttons_[i] == control) {
      logic_.commands.RunCommand(static_cast<DisplayButton>(i), Checked(RadioButton_ft));
      return;
    }
  }
  // Reached by clicks on controls that are not display buttons; one without a binding, such as a
  // radio choice, does nothing here.
  const std::string_view name = form_.NameOf(control);
  for (const form::ClickBinding& binding : form::kClickBindings) {
    if (binding.control == name) {
      (this->*ClickMethod(binding.handler))(control);
      return;
    }
  }
}

// A pick-only list reports a pick by the user that changes its selection.
void TMainForm::Picked(HWND list) {
  int& previous = list == UART_port ? port_index_ : baud_index_;
  const int index = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
  if (index == previous) return;
  // Stored before the handler runs, so even if that throws, choosing the same entry again is no
  // change and does not call it a second time.
  previous = index;
  UART_portChange(list);
}

// The message loop calls this before IsDialogMessageW; true means the key is used up and goes no
// further. Tab and Enter with Ctrl held are left to the normal handling.
bool TMainForm::PreTranslate(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  const bool control_key = GetKeyState(VK_CONTROL) < 0;
  if (message.wParam == VK_TAB && !control_key) {
    MoveFocus(GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  // Bit 30 of lParam is set when the key was already down. A repeat is still swallowed with true,
  // only without a click.
  if (message.wParam == VK_RETURN && !control_key && IsPushButton(message.hwnd)) {
    // One click per press: a held key does not repeat the command.
    if (!(message.lParam & (1 << 30))) SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// The tab chain's stops: visible, enabled controls; of a set of radio
// buttons, the checked one.
void TMainForm::MoveFocus(bool backwards) {
  const std::vector<HWND>& chain = form_.TabChain();
  // Radio buttons with the same parent form one set. Returns the checked one other than choice, or
  // null.
  auto checked_sibling = [&chain](HWND choice) {
    for (HWND other : chain) {
      if (other != choice && GetParent(other) == GetParent(choice) &&
          (GetWindowLongW(other, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
          Checked(other)) {
        return other;
      }
    }
    return static_cast<HWND>(nullptr);
  };
  auto is_radio = [](HWND control) {
    wchar_t window_class[16] = {};
    GetClassNameW(control, window_class, 16);
    return lstrcmpiW(window_class, L"BUTTON") == 0 &&
           (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
  };
  auto is_stop = [&](HWND control) {
    if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
    // A set with nothing checked keeps all its buttons as stops, since it could not be reached by
    // Tab otherwise.
    return !is_radio(control) || Checked(control) || !checked_sibling(control);
  };
  HWND focus = GetFocus();
  // Starts from the set's checked button. With a set at places 4 to 6, 6 checked and the focus on
  // 5, Tab goes on to 7 instead of stopping at 6.
  if (focus && is_radio(focus) && !Checked(focus)) {
    if (HWND checked = checked_sibling(focus)) focus = checked;
  }
  const auto count = static_cast<int>(chain.size());
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (chain[static_cast<std::size_t>(i)] == focus) at = i;
  }
  // With the focus outside the chain, the first step lands on the first control going forwards and
  // on the last going backwards.
  if (at < 0) at = backwards ? 0 : count - 1;
  for (int step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative, so count is added and the remainder taken
    // again: from 0 backwards in a chain of 5, -1 becomes 4. An empty chain never gets here, as
    // the loop does not run.
    const int next = ((at + (backwards ? -step : step)) % count + count) % count;
    HWND candidate = chain[static_cast<std::size_t>(next)];
    if (is_stop(candidate)) {
      SetFocus(candidate);
      return;
    }
  }
}

// ---- Connection ------------------------------------------------------------

void TMainForm::UART_portChange(HWND) {
  logic_.connection.UART_portChange();
}
void TMainForm::UART_openClick(HWND) {
  logic_.connection.UART_openClick();
}
void TMainForm::MainWinClose(HWND) {
  logic_.connection.MainWinClose();
}

int TMainForm::PortIndex() const {
  // -1 when nothing is selected.
  return static_cast<int>(SendMessageW(UART_port, CB_GETCURSEL, 0, 0));
}
std::string TMainForm::BaudText() const {
  std::string text;
  for (const wchar_t c : TextOf(UART_baudrate)) text += static_cast<char>(c);  // digits
  return text;
}

void TMainForm::SetOpenCaption(const std::string& caption) {
  SetWindowTextW(UART_open, skarnel::win32::Wide(caption).c_str());
}

void TMainForm::SetStatusPanel0(const std::string& text) {
  SendMessageW(StatusBar, SB_SETTEXTW, 0,
               reinterpret_cast<LPARAM>(skarnel::win32::Wide(text).c_str()));
}

// ---- "more.." ----------------------------------------------------------------

// Shows the second set of lower groups in front of the first, or hides it.
void TMainForm::Button_moreTestClick(HWND) {
  // One group's own visibility bit decides for all four, which keeps them in step.
  const bool show = !(GetWindowLongW(GroupBox_fontHigh, GWL_STYLE) & WS_VISIBLE);
  for (HWND group : {GroupBox_fontHigh, GroupBox_row, GroupBox_pipe, GroupBox_color}) {
    ShowWindow(group, show ? SW_SHOWNA : SW_HIDE);
  }
}

// ---- Text sending ------------------------------------------------------------

void TMainForm::UART_sendClick(HWND) {
  logic_.text.UART_sendClick();
}

void TMainForm::Button_sendLine1Click(HWND Sender) {
  // Stays empty when Sender is none of the line buttons; the logic decides what that means.
  std::optional<int> line;
  for (int i = 0; i < static_cast<int>(Button_sendLine.size()); ++i) {
    if (Button_sendLine[static_cast<std::size_t>(i)] == Sender) {
      line = i;
      break;
    }
  }
  logic_.text.Button_sendLine1Click(line);
}

void TMainForm::CheckBox_StopEnterClick(HWND) {
  logic_.text.CheckBox_StopEnterClick();
}

// The memo's text as it is now: a multi-line edit control reports no change
// made by WM_SETTEXT, so nothing of it is kept.
std::u16string TMainForm::MemoText() const {
  const std::wstring text = TextOf(Memo);
  // wchar_t is a 16-bit unit on Windows, so units are copied one to one and surrogate pairs stay
  // whole.
  return std::u16string(text.begin(), text.end());
}

namespace {

// The memo's lines: CR LF (or a lone LF) ends a line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  // The views point into the caller's text, which must outlive them; LineCount and Line each keep
  // it in a local.
  std::vector<std::u16string_view> lines;
  for (;;) {
    const std::size_t end = text.find(u'\n');
    std::u16string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    // Also adds the piece after the last line end, so the result is never empty: "a\r\n" gives "a"
    // and "", and empty text gives one empty line.
    lines.push_back(line);
    if (end == std::u16string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

// A last line that is empty does not count, so an empty memo has none.
int TMainForm::LineCount() const {
  const std::u16string text = MemoText();
  const std::vector<std::u16string_view> lines = SplitLines(text);
  const auto count = static_cast<int>(lines.size());
  // Only one empty line is dropped: "a\r\n\r\n" splits into three and counts as two.
  return lines.back().empty() ? count - 1 : count;
}

std::string TMainForm::Line(int index) const {
  const std::u16string text = MemoText();
  const std::vector<std::u16string_view> lines = SplitLines(text);
  // An index outside the text reads as an empty line, just like the uncounted last one.
  if (index < 0 || index >= static_cast<int>(lines.size())) return {};
  return skarnel::ToWindows1252(lines[static_cast<std::size_t>(index)]);
}

int TMainForm::ChoiceIndex(HWND group) const {
  const std::vector<HWND>& choices = form_.Choices(group);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (Checked(choices[i])) return static_cast<int>(i);
  }
  // No choice is checked.
  return -1;
}

int TMainForm::CharTypeIndex() const {
  return ChoiceIndex(RadioGroup_charType);
}
bool TMainForm::SkipEnterChecked() const {
  return Checked(CheckBox_StopEnter);
}
int TMainForm::CharsIndex() const {
  return ChoiceIndex(RadioGroup_chars);
}
void TMainForm::SetCharsEnabled(bool enabled) {
  EnableWindow(RadioGroup_chars, enabled);
  // Each choice is switched itself, because MoveFocus asks every control whether it is enabled.
  for (HWND choice : form_.Choices(RadioGroup_chars)) EnableWindow(choice, enabled);
}
