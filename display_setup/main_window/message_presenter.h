// SPDX-License-Identifier: MIT
// Message boxes: the library's messages and escaped exceptions.
#pragma once

#include "vardlink.h"

class QString;

namespace skarnel {

// Makes the library show its messages in PresentLibraryMessage; the other
// undoes it.
void InstallMessagePresenter();
void RemoveMessagePresenter();

// A modal box without parent, with the critical icon and an OK button only;
// returns when the operator has closed it. Title and text are UTF-8.
void VARDLINK_CALL PresentLibraryMessage(const char* title, const char* text);

// The application's box for an exception: its message with the error icon,
// titled with the application's name.
void ShowExceptionMessage(const QString& message);

// Called in a catch handler: shows the exception being handled, or an empty
// message for something thrown that is not an exception.
void ShowCurrentException();

}  // namespace skarnel
