// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ErrorBox.h"

#include "platform/core/SysUtils.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <vector>

namespace lf {

namespace {

bool Unattended()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen") ||
           qEnvironmentVariable("LUMENFOLD_UNATTENDED") == QLatin1String("1");
}

// The box on the screen now, if any (boxes are modal: at most one runs per
// nested loop, and the innermost is the one to close first).
std::vector<QPointer<QMessageBox>> OpenBoxes;
bool BoxesClosed = false;

} // namespace

void CloseErrorBoxes()
{
    BoxesClosed = true;
    for (auto& box : OpenBoxes)
        if (box)
            box->done(QMessageBox::Ok);
}

void ShowErrorBox(const std::string& message)
{
    std::fprintf(stderr, "lumenfold: %s\n", message.c_str());
    std::fflush(stderr);
    // Widgets live on the main thread only; elsewhere stderr has to do.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread() || BoxesClosed)
        return;
    // A window that holds the keyboard or the pointer (a full-screen show)
    // would take every key and click meant for the box: let go meanwhile.
    QPointer<QWidget> keyboard = QWidget::keyboardGrabber(), mouse = QWidget::mouseGrabber();
    if (keyboard)
        keyboard->releaseKeyboard();
    if (mouse)
        mouse->releaseMouse();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumenfold"), QString::fromStdString(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    if (Unattended())
        QTimer::singleShot(ErrorBoxUnattendedMs, &box, [&box] { box.done(QMessageBox::Ok); });
    OpenBoxes.push_back(&box);
    box.exec();
    OpenBoxes.pop_back();
    if (keyboard)
        keyboard->grabKeyboard();
    if (mouse)
        mouse->grabMouse();
}

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorBox(ErrorText(e));
    }
}

} // namespace lf
