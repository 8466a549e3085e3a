// SPDX-License-Identifier: MIT
#include "win32_form.h"

#include <commctrl.h>

#include <stdexcept>

#include "control_ids.h"

namespace skarnel::win32 {
namespace {

// Turns a form description into live Win32 controls and answers their colour and background
// messages. Build creates the controls, passing each container's resolved look down to its
// contents, and fills maps from names and handles to windows, looks and radio choices; the lookups
// and paint code read those maps afterwards. Panels and groups are subclassed, with the form's
// address and the former window procedure kept as window properties, so the form must neither move
// nor go away while they live. Fonts and brushes belong to the form and are freed in its
// destructor.
constexpr wchar_t kFormProperty[] = L"SkarnelForm";
constexpr wchar_t kProcProperty[] = L"SkarnelProc";

// Panels and group boxes hold controls: their notifications go on to the
// window, and they paint themselves in their own colours.
LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto* form = static_cast<const Win32Form*>(GetPropW(hwnd, kFormProperty));
  // Read before the switch because WM_NCDESTROY removes the property and the call at the end still
  // needs the former procedure.
  const auto original = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kProcProperty));
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
      // GA_ROOT goes straight to the top-level window, so a control inside nested containers is
      // reported once, with its own ID and handle unchanged.
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wparam, lparam);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      return form->ControlColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_ERASEBKGND:
      // Returning 1 says the background is done; a container with no recorded look falls through
      // to its former procedure.
      if (form->FillBackground(hwnd, reinterpret_cast<HDC>(wparam))) return 1;
      break;
    case WM_NCDESTROY:
      RemovePropW(hwnd, kFormProperty);
      RemovePropW(hwnd, kProcProperty);
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      break;
    default:
      break;
  }
  return CallWindowProcW(original, hwnd, message, wparam, lparam);
}

// A panel: its colour and a raised edge.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_PAINT is handled here in full, so the STATIC class never draws its own text. BeginPaint and
  // EndPaint are needed even for this simple drawing: they validate the area, and without them
  // WM_PAINT would keep coming.
  if (message == WM_PAINT) {
    const auto* form = static_cast<const Win32Form*>(GetPropW(hwnd, kFormProperty));
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    form->FillBackground(hwnd, dc);
    RECT edge;
    GetClientRect(hwnd, &edge);
    DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return ContainerProc(hwnd, message, wparam, lparam);
}

// ContainerProc reads both properties on each message, so both must be set before the window gets
// its next one. The const_cast only satisfies SetPropW; the procedures read the pointer back as
// const.
void Subclass(HWND hwnd, const Win32Form& form, WNDPROC proc) {
  SetPropW(hwnd, kFormProperty, const_cast<Win32Form*>(&form));
  const LONG_PTR original = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  SetPropW(hwnd, kProcProperty, reinterpret_cast<HANDLE>(original));
}

// Fixed colours win; of the rest only kWindowText is told apart, and anything else becomes the
// button face. ResolveLook filters out kParent before calling this.
COLORREF SystemColour(form::Colour colour) {
  if (const auto fixed = form::FixedColour(colour)) {
    return RGB(fixed->red, fixed->green, fixed->blue);
  }
  return GetSysColor(colour == form::Colour::kWindowText ? COLOR_WINDOWTEXT : COLOR_BTNFACE);
}

// The memo's lines as the edit control keeps them.
std::wstring MemoText(const char* items) {
  std::wstring text;
  bool first = true;
  for (const std::string_view line : form::SplitItems(items)) {
    // A flag rather than text.empty(), so that an empty first line keeps its break: the items ""
    // and "abc" give "\r\nabc".
    if (!first) text += L"\r\n";
    text += Wide(line);
    first = false;
  }
  return text;
}

struct ClassAndStyle {
  const wchar_t* window_class;
  DWORD style;
  DWORD ex_style;
};

// Gives only what differs by kind; CreateControl adds the child, clipping and visibility styles.
// WS_CLIPCHILDREN on containers keeps their background fill from painting over the controls
// inside.
ClassAndStyle ClassOf(const form::Control& row) {
  constexpr DWORD kTab = WS_TABSTOP;
  switch (row.kind) {
    case form::Kind::kPanel:
      return {L"STATIC", SS_LEFT | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    case form::Kind::kGroupBox:
    case form::Kind::kRadioGroup:
      return {L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    case form::Kind::kButton:
      return {L"BUTTON", BS_PUSHBUTTON | kTab, 0};
    case form::Kind::kLabel:
      return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case form::Kind::kComboBox:
      return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0};
    case form::Kind::kMemo:
      if (row.start.flags & form::kNote) {
        return {L"EDIT", ES_MULTILINE | ES_READONLY | kTab, 0};
      }
      return {L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | kTab,
              WS_EX_CLIENTEDGE};
    case form::Kind::kCheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX | kTab, 0};
    case form::Kind::kRadioButton:
      return {L"BUTTON", BS_AUTORADIOBUTTON | kTab, 0};
    case form::Kind::kStatusBar:
      // These styles stop the status bar from docking and sizing itself, so it stays at the
      // rectangle the form gives.
      return {STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0};
  }
  return {L"STATIC", 0, 0};
}

constexpr int kComboListHeight = 200;  // the dropped-down list

}  // namespace

std::wstring Wide(std::string_view utf8) {
  // MultiByteToWideChar fails on a length of 0, so empty text returns early. With an explicit
  // length no terminator is counted, and the string has exactly the converted size.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

// The controls use these fonts and brushes without owning them, so the windows should be gone
// before the form is.
Win32Form::~Win32Form() {
  for (const auto& [face, font] : fonts_) DeleteObject(font);
  for (HFONT font : other_fonts_) DeleteObject(font);
  for (const auto& [colour, brush] : brushes_) DeleteObject(brush);
}

// Rounds to the nearest pixel, halves upwards, for sizes that are not negative: at scale 1.25, 10
// becomes 12.5 and then 13, while 13 becomes 16.25 and then 16.
int Win32Form::Scaled(int pixels) const {
  return static_cast<int>(pixels * scale_ + 0.5);
}

// One brush per colour: try_emplace creates the entry once and later calls return the same handle.
// Callers must not delete it.
HBRUSH Win32Form::Brush(COLORREF colour) {
  auto [place, added] = brushes_.try_emplace(colour, nullptr);
  if (added) place->second = CreateSolidBrush(colour);
  return place->second;
}

// Cached by face, so controls with the same face share one font. The window's own face and size
// apply unless FaceOf names others; Build must have set description_ first.
HFONT Win32Form::FontOf(form::Face face) {
  const int key = static_cast<int>(face);
  if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second;
  std::wstring name = Wide(description_->face);
  int pixel_size = description_->pixel_size;
  if (const auto named = form::FaceOf(face)) {
    name = Wide(named->name);
    pixel_size = named->pixel_size;
  }
  const int weight = face == form::Face::kBold ? FW_BOLD : FW_NORMAL;
  // The pixel size is the character cell's height: 13 is MS Sans Serif's
  // 8 points at 96 dpi, the classic dialog font.
  HFONT font = CreateFontW(Scaled(pixel_size), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name.c_str());
  fonts_.emplace(key, font);
  return font;
}

// The largest size of the window's face, up to its own, at which all lines
// of a note fit its height.
HFONT Win32Form::NoteFont(const form::Control& row) {
  const auto lines = static_cast<int>(form::SplitItems(row.start.items).size());
  const std::wstring name = Wide(description_->face);
  HDC dc = GetDC(nullptr);
  HFONT font = nullptr;
  // Each try replaces the last one, which can be deleted because it was taken out of the DC first.
  // Three lines in a height of 40 need a tmHeight of at most 13, since 1 + 3 * 13 = 40. Size 2 is
  // the last tried and is kept even when the lines do not fit.
  for (int size = description_->pixel_size; size > 1; --size) {
    if (font) DeleteObject(font);
    font = CreateFontW(Scaled(size), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, name.c_str());
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    if (1 + lines * metrics.tmHeight <= Scaled(row.rect.height)) break;
  }
  ReleaseDC(nullptr, dc);
  // Kept apart from fonts_ because the size depends on this note's text and height, not on a face
  // alone.
  other_fonts_.push_back(font);
  return font;
}

// Starts from the container's look, itself already resolved, so kParent inherits through several
// levels. Background colour and brush change together, because text is drawn on the one and areas
// are filled with the other.
Win32Form::Look Win32Form::ResolveLook(const form::Control& row, const Look& container) {
  Look look = container;
  if (row.look.background != form::Colour::kParent) {
    look.background = SystemColour(row.look.background);
    look.brush = Brush(look.background);
  }
  if (row.look.text != form::Colour::kParent) look.text = SystemColour(row.look.text);
  return look;
}

HWND Win32Form::CreateControl(const form::Control& row, HWND parent, const Look& look, int id) {
  const ClassAndStyle kind = ClassOf(row);
  // Groups may overlap, as the hidden ones are placed in front of others; WS_CLIPSIBLINGS keeps a
  // group behind from painting over them.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | kind.style;
  if (!(row.start.flags & form::kHidden)) style |= WS_VISIBLE;
  // Windows takes a combo box's creation height to include the dropped-down list, so the row's own
  // height is applied later through CB_SETITEMHEIGHT.
  const bool combo = row.kind == form::Kind::kComboBox;
  HWND hwnd = CreateWindowExW(kind.ex_style, kind.window_class, Wide(row.caption).c_str(), style,
                              Scaled(row.rect.left), Scaled(row.rect.top), Scaled(row.rect.width),
                              Scaled(combo ? kComboListHeight : row.rect.height), parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) throw std::runtime_error(std::string("cannot create the control ") + row.name);
  by_name_.emplace(row.name, hwnd);
  names_.emplace(hwnd, row.name);
  // Recorded before the subclassing below, since the container procedures look the colours up here
  // as soon as they paint.
  looks_.emplace(hwnd, look);
  HFONT font = (row.start.flags & form::kNote) ? NoteFont(row) : FontOf(row.look.face);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  const std::vector<std::string_view> items = form::SplitItems(row.start.items);
  switch (row.kind) {
    case form::Kind::kPanel:
      Subclass(hwnd, *this, PanelProc);
      break;
    case form::Kind::kGroupBox:
      Subclass(hwnd, *this, ContainerProc);
      break;
    case form::Kind::kComboBox:
      for (const std::string_view item : items) {
        SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
      }
      SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(row.start.selected), 0);
      // The closed list is as high as the form says: its field less the edges.
      SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                   Scaled(row.rect.height) - 2 * GetSystemMetrics(SM_CYEDGE) - 2);
      break;
    case form::Kind::kMemo:
      SetWindowTextW(hwnd, MemoText(row.start.items).c_str());
      break;
    case form::Kind::kCheckBox:
    case form::Kind::kRadioButton:
      if (row.start.flags & form::kChecked) SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      break;
    case form::Kind::kRadioGroup: {
      Subclass(hwnd, *this, ContainerProc);
      HDC dc = GetDC(hwnd);
      const HGDIOBJ previous = SelectObject(dc, font);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, previous);
      ReleaseDC(hwnd, dc);
      std::vector<HWND>& choices = choices_[hwnd];
      const auto count = static_cast<int>(items.size());
      for (int i = 0; i < count; ++i) {
        // Width, height and text height are already in screen pixels, so the resulting rectangle
        // is not scaled again.
        const form::Rect place = form::RadioChoiceRect(
            Scaled(row.rect.width), Scaled(row.rect.height), metrics.tmHeight, count, i);
        DWORD choice_style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
        // WS_GROUP on the first choice starts the set within which checking one button clears the
        // others.
        if (i == 0) choice_style |= WS_GROUP;
        HWND choice =
            CreateWindowExW(0, L"BUTTON", Wide(items[static_cast<std::size_t>(i)]).c_str(),
                            choice_style, place.left, place.top, place.width, place.height, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ChoiceId(id, i))),
                            GetModuleHandleW(nullptr), nullptr);
        SendMessageW(choice, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // A selected value outside the item range leaves the whole group unchecked.
        if (i == row.start.selected) SendMessageW(choice, BM_SETCHECK, BST_CHECKED, 0);
        looks_.emplace(choice, look);
        choices.push_back(choice);
      }
      break;
    }
    case form::Kind::kStatusBar: {
      std::vector<int> edges;
      int right = 0;
      // SB_SETPARTS wants right edges, not widths, so a running sum is stored: scaled widths of
      // 100 and 50 give 100 and 150.
      for (const int width : form::kStatusPanelWidths) edges.push_back(right += Scaled(width));
      SendMessageW(hwnd, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
      break;
    }
    default:
      break;
  }
  if (row.start.flags & form::kDisabled) {
    EnableWindow(hwnd, FALSE);
    // Disabling the group box blocks input to its choices but does not grey them, so they are
    // disabled one by one. This has to follow their creation; for other kinds the list is empty.
    for (HWND choice : Choices(hwnd)) EnableWindow(choice, FALSE);
  }
  return hwnd;
}

// Meant to run once per form: the maps keep their first entry for a name, and tab_chain_ is only
// appended to. The description and scale are stored first because Scaled and the font methods read
// them.
void Win32Form::Build(HWND window, const form::Window& description, double scale) {
  description_ = &description;
  scale_ = scale;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const Look window_look{face, GetSysColor(COLOR_WINDOWTEXT), Brush(face)};
  std::unordered_map<const form::Control*, Look> container_looks;
  std::unordered_map<const form::Control*, HWND> container_windows;
  for (const PlacedControl& placed : ControlsInOrder(description)) {
    // Relies on ControlsInOrder giving a container before its contents; otherwise the lookup would
    // yield a blank look and a null parent.
    const Look& inherited = placed.container ? container_looks[placed.container] : window_look;
    const Look look = ResolveLook(*placed.row, inherited);
    HWND parent = placed.container ? container_windows[placed.container] : window;
    HWND hwnd = CreateControl(*placed.row, parent, look, ControlId(description, placed.row->name));
    if (form::FindContainer(description, placed.row->name)) {
      container_looks[placed.row] = look;
      container_windows[placed.row] = hwnd;
    }
  }
  // The groups hidden at start are shown in front of the others.
  for (const form::Control& row : description.controls) {
    if (row.start.flags & form::kHidden) {
      // Only the stacking order changes and the groups stay hidden. Each is raised in turn, so a
      // later row ends up in front of an earlier one.
      SetWindowPos(Find(row.name), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  // A radio group's frame does not take the focus, so its choices stand in the chain in its place,
  // in their own order.
  for (const char* name : form::TabOrder(description)) {
    HWND hwnd = Find(name);
    const std::vector<HWND>& choices = Choices(hwnd);
    if (choices.empty()) {
      tab_chain_.push_back(hwnd);
    } else {
      tab_chain_.insert(tab_chain_.end(), choices.begin(), choices.end());
    }
  }
}

HWND Win32Form::Find(std::string_view name) const {
  const auto found = by_name_.find(std::string(name));
  return found == by_name_.end() ? nullptr : found->second;
}

// A handle without choices gets a shared empty list, so callers can loop over the result without a
// test.
const std::vector<HWND>& Win32Form::Choices(HWND group) const {
  static const std::vector<HWND> kNone;
  const auto found = choices_.find(group);
  return found == choices_.end() ? kNone : found->second;
}

// The view points into names_ and holds as long as the entry does. Single radio choices are not
// recorded there, so they give an empty name; only their group has one.
std::string_view Win32Form::NameOf(HWND control) const {
  const auto found = names_.find(control);
  return found == names_.end() ? std::string_view() : std::string_view(found->second);
}

LRESULT Win32Form::ControlColour(HDC dc, HWND control) const {
  const auto found = looks_.find(control);
  if (found == looks_.end()) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  const Look& look = found->second;
  SetTextColor(dc, look.text);
  wchar_t window_class[16] = {};
  GetClassNameW(control, window_class, 16);
  const bool edit = lstrcmpiW(window_class, L"EDIT") == 0;
  // The class and style are checked rather than the message, because a read-only edit control asks
  // through WM_CTLCOLORSTATIC. An editable one gets the system window colour whatever its look
  // says; a read-only note takes the look's background.
  if (edit && !(GetWindowLongW(control, GWL_STYLE) & ES_READONLY)) {
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  SetBkColor(dc, look.background);
  // The control paints with this brush but does not own it; it stays in the form's cache.
  return reinterpret_cast<LRESULT>(look.brush);
}

bool Win32Form::FillBackground(HWND control, HDC dc) const {
  const auto found = looks_.find(control);
  if (found == looks_.end()) return false;
  RECT area;
  GetClientRect(control, &area);
  FillRect(dc, &area, found->second.brush);
  return true;
}

}  // namespace skarnel::win32
