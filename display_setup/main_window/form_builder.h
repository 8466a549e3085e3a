// SPDX-License-Identifier: MIT
// Creates a window's controls from its form description.
#pragma once

#include <QHash>
#include <QString>

#include "form_description.h"

class QWidget;

namespace skarnel::form {

// Sets the window's caption, font, place and fixed size, creates every control
// with its start values and chains the keyboard focus. Returns the controls
// by name.
QHash<QString, QWidget*> BuildForm(QWidget& window, const Window& description);

// Loads the fonts of the faces the form's controls use (in this thread's font
// cache, where building and painting the form then find them).
void LoadFaces(const Window& description);

// The entries of a list, the choices of a radio group or the lines of a memo.
QStringList ItemList(const char* items);

}  // namespace skarnel::form
