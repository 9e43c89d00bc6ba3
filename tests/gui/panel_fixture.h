#pragma once
// The window tests' fixture, for the side panel's tests: a window over options of the test's
// choosing (a fake device, a fake sysfs, short periods), and the panel's controls by name.

#include "app/panel/lamp.h"
#include "fakes/fake_device.h"
#include "support/fake_sysfs.h"
#include "window_fixture.h"

#include <functional>

class PanelWindowTest : public WindowTest {
protected:
    // Makes and shows the window; `adjust` may change the options first.
    void MakeWindowWith(const std::function<void(TFrmMainOptions&)>& adjust)
    {
        TFrmMainOptions options;
        options.SysfsRoot = FSysfs.path();
        options.Clock = [this] { return FNow; };
        options.SaveFolder = FHome.path() + QStringLiteral("/COMRec/");
        adjust(options);
        FWindow = std::make_unique<TFrmMain>(FDialogs, options);
        FControls = std::make_unique<TFormControls>(*FWindow);
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }

    // A window whose port opens the fake device of `control` by any name.
    void MakeFakeWindow(const std::shared_ptr<TFakeControl>& control)
    {
        MakeWindowWith(
            [&](TFrmMainOptions& options) { options.CommEnvironment = FakeEnvironment(control); });
    }

    // Types a port name into the port box, as a user would, and presses "Open COM".
    void TypeAndOpen(const QString& name)
    {
        QComboBox* box = Ui().ComboBox1;
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), name);
        QTest::mouseClick(Ui().btnSwitch, Qt::LeftButton);
    }

    bool IsOpen() { return Ui().btnSwitch->text() == QStringLiteral("Close COM"); }
};
