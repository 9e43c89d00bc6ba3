/*
 * Resolves a window's controls into typed pointers once, at construction, so that a test can then
 * use them as plain members. Each pointer member is initialised by a lookup on the window
 * reference, which therefore has to be bound before them. The window must already hold its named
 * controls when the struct is built, and must outlive it, since the pointers own nothing.
 */
#pragma once
// The window's controls, found by object name, for tests and benchmarks that drive the window
// as a user would. A control missing under its name fails at once instead of crashing later.

#include "app/receive/pane/receive_view.h"
#include "app/send/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

struct TFormControls {
    // The type counts as much as the name: a control found under the right name but of an
    // unrelated class is treated as missing. A derived class does match, so asking for a QFrame
    // also accepts a QLabel.
    template <typename T> static T* Find(QWidget& window, const char* name)
    {
        // The search is recursive, so controls nested in panels and group boxes are found from the
        // top window.
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (!found) {
            // The class name comes from the meta-object, so T must be a QObject type that has one.
            std::fprintf(
                stderr, "the window has no %s named %s\n", T::staticMetaObject.className(), name);
            // Ends the whole process, so the tests after this one do not run either.
            std::abort();
        }
        return found;
    }

    // The body is empty because the default initialisers below do the lookups, in declaration
    // order.
    explicit TFormControls(QWidget& form)
        : window(form)
    {
    }
    QWidget& window; // first, so the finds below see it
    QFrame* Panel1 = Find<QFrame>(window, "Panel1");
    QFrame* Panel3 = Find<QFrame>(window, "Panel3");
    QGroupBox* GroupBox1 = Find<QGroupBox>(window, "GroupBox1");
    QLabel* Label3 = Find<QLabel>(window, "Label3");
    QComboBox* ComboBox1 = Find<QComboBox>(window, "ComboBox1");
    QLabel* Label4 = Find<QLabel>(window, "Label4");
    QComboBox* ComboBox2 = Find<QComboBox>(window, "ComboBox2");
    QLabel* Label5 = Find<QLabel>(window, "Label5");
    QComboBox* ComboBox3 = Find<QComboBox>(window, "ComboBox3");
    QLabel* Label6 = Find<QLabel>(window, "Label6");
    QComboBox* ComboBox4 = Find<QComboBox>(window, "ComboBox4");
    QLabel* Label7 = Find<QLabel>(window, "Label7");
    QComboBox* ComboBox5 = Find<QComboBox>(window, "ComboBox5");
    QLabel* ImageOff = Find<QLabel>(window, "ImageOff");
    QLabel* ImageOn = Find<QLabel>(window, "ImageOn");
    QPushButton* btnSwitch = Find<QPushButton>(window, "btnSwitch");
    QPushButton* Button6 = Find<QPushButton>(window, "Button6");
    // Panel4 and Panel5 are labels, unlike the other panels; were this one a bare QFrame, the run
    // would stop with "the window has no QLabel named Panel5".
    QLabel* Panel5 = Find<QLabel>(window, "Panel5");
    QPushButton* btnStopShow = Find<QPushButton>(window, "btnStopShow");
    QCheckBox* cbAutoClean = Find<QCheckBox>(window, "cbAutoClean");
    QCheckBox* cbRecHex = Find<QCheckBox>(window, "cbRecHex");
    QPushButton* Button8 = Find<QPushButton>(window, "Button8");
    QPushButton* Button9 = Find<QPushButton>(window, "Button9");
    QLineEdit* edPath = Find<QLineEdit>(window, "edPath");
    TReceiveView* Memo1 = Find<TReceiveView>(window, "Memo1");
    QFrame* Panel2 = Find<QFrame>(window, "Panel2");
    QPushButton* Button1 = Find<QPushButton>(window, "Button1");
    QLabel* Panel4 = Find<QLabel>(window, "Panel4");
    QPlainTextEdit* Memo2 = Find<QPlainTextEdit>(window, "Memo2");
    QPushButton* btnSend = Find<QPushButton>(window, "btnSend");
    QCheckBox* cbAutoSend = Find<QCheckBox>(window, "cbAutoSend");
    QCheckBox* cbsendHex = Find<QCheckBox>(window, "cbsendHex");
    QLabel* Label1 = Find<QLabel>(window, "Label1");
    TSpinEdit* SpinEdit1 = Find<TSpinEdit>(window, "SpinEdit1");
    QLabel* Label2 = Find<QLabel>(window, "Label2");
    QPushButton* Button3 = Find<QPushButton>(window, "Button3");
    QLineEdit* edSendFile = Find<QLineEdit>(window, "edSendFile");
    QPushButton* Button4 = Find<QPushButton>(window, "Button4");
    QToolButton* SpeedButton1 = Find<QToolButton>(window, "SpeedButton1");
    QLineEdit* edStatus = Find<QLineEdit>(window, "edStatus");
    QLineEdit* edRx = Find<QLineEdit>(window, "edRx");
    QLineEdit* edTx = Find<QLineEdit>(window, "edTx");
    QPushButton* Button5 = Find<QPushButton>(window, "Button5");
    QPushButton* BitBtn1 = Find<QPushButton>(window, "BitBtn1");
};
