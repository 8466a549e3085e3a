// SPDX-License-Identifier: MIT
#include "message_presenter.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "vardlink.h"

namespace skarnel {
namespace {

// Shows the library's messages and caught exceptions in the same kind of critical box. The library
// reaches it through an installed callback, exceptions through a rethrow that sorts them by type.
// Without an application object, which QMessageBox needs, the text goes to stderr.
void ShowCriticalBox(const QString& title, const QString& text) {
  if (!qApp) {
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    return;
  }
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
  box.exec();
}

}  // namespace

void InstallMessagePresenter() {
  VardlinkSetMessagePresenter(&PresentLibraryMessage);
}
void RemoveMessagePresenter() {
  VardlinkSetMessagePresenter(nullptr);
}

void VARDLINK_CALL PresentLibraryMessage(const char* title, const char* text) {
  ShowCriticalBox(QString::fromUtf8(title ? title : ""), QString::fromUtf8(text ? text : ""));
}

void ShowExceptionMessage(const QString& message) {
  ShowCriticalBox(QCoreApplication::applicationName(), message);
}

void ShowCurrentException() {
  try {
    // Needs an exception being handled; without one, a bare throw ends the program.
    throw;
  } catch (const std::exception& error) {
    ShowExceptionMessage(QString::fromUtf8(error.what()));
  } catch (...) {
    ShowExceptionMessage(QString());
  }
}

}  // namespace skarnel
