#pragma once
// The application object: its title, and the default display of exceptions that leave an
// event handler.

#include "app/dialogs/guard.h"

#include <QApplication>

#include <exception>

class TDialogs;
class QWidget;

// The executable's file name without its folder and without anything from its first full stop
// on, the first letter upper case and the rest lower case ("vandrel" gives "Vandrel").
QString ApplicationTitle(const QString& executablePath);

// The default error box: the application's title as caption, an error icon, OK, the message
// with a full stop appended when its last character's code is above 46. An ECommsError that
// carries a system error gets the system's reason beneath (and, for a missing permission, who
// owns the device).
void ShowException(TDialogs& dialogs, QWidget* owner, const std::exception& error);

// Runs `handler`, showing an exception that leaves it in the default error box.
template <typename F> void Guarded(TDialogs& dialogs, QWidget* owner, F&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(dialogs, owner, error);
    }
}

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv, TDialogs& dialogs);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    TDialogs& FDialogs;
};

// A window's guard: exceptions go to the default error box over `owner`.
class TWindowGuard : public TGuard {
public:
    TWindowGuard(TDialogs& dialogs, QWidget& owner)
        : FDialogs(dialogs)
        , FOwner(owner)
    {
    }
    void Run(const std::function<void()>& handler) override { Guarded(FDialogs, &FOwner, handler); }

private:
    TDialogs& FDialogs;
    QWidget& FOwner;
};
