// SPDX-License-Identifier: MIT
// Creates the window's native controls from its form description, and gives
// them their colours and fonts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "form_description.h"

namespace skarnel::win32 {

class Win32Form {
 public:
  Win32Form() = default;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;
  ~Win32Form();

  // Creates every control as a child of `window`, whose client area is the
  // form's. `scale` is the screen's pixels per inch over 96.
  void Build(HWND window, const form::Window& description, double scale);

  // A control by name; nullptr for an unknown name.
  HWND Find(std::string_view name) const;
  // The choices of a radio group, in order.
  const std::vector<HWND>& Choices(HWND group) const;
  // The window's tab chain: a radio group stands for its choices.
  const std::vector<HWND>& TabChain() const { return tab_chain_; }
  // The form's name of a control; empty for one it did not make.
  std::string_view NameOf(HWND control) const;

  // WM_CTLCOLOR*: the text colour and the background of a control.
  LRESULT ControlColour(HDC dc, HWND control) const;
  // WM_ERASEBKGND and WM_PAINT of a container in its own colour.
  bool FillBackground(HWND control, HDC dc) const;

 private:
  struct Look {
    COLORREF background;
    COLORREF text;
    HBRUSH brush;
  };
  HWND CreateControl(const form::Control& row, HWND parent, const Look& look, int id);
  Look ResolveLook(const form::Control& row, const Look& container);
  HFONT FontOf(form::Face face);
  HFONT NoteFont(const form::Control& row);
  int Scaled(int pixels) const;
  HBRUSH Brush(COLORREF colour);

  double scale_ = 1.0;
  const form::Window* description_ = nullptr;
  std::unordered_map<std::string, HWND> by_name_;
  std::unordered_map<HWND, std::string> names_;
  std::unordered_map<HWND, Look> looks_;
  std::unordered_map<HWND, std::vector<HWND>> choices_;
  std::unordered_map<int, HFONT> fonts_;  // by face
  std::vector<HFONT> other_fonts_;
  std::unordered_map<COLORREF, HBRUSH> brushes_;
  std::vector<HWND> tab_chain_;
};

// UTF-8 to UTF-16.
std::wstring Wide(std::string_view utf8);

}  // namespace skarnel::win32
