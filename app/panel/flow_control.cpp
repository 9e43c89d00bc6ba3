#include "app/panel/flow_control.h"

#include "serial/comm.h"

namespace {

// Sets one property; only a change reaches the port, and only then can it fail.
template <typename T>
void SetProperty(TComm& comm, T (TComm::*get)() const, void (TComm::*set)(T), T value, int& error)
{
    if ((comm.*get)() == value)
        return;
    (comm.*set)(value);
    if (error == 0 && comm.IsOpen())
        error = comm.LastSettingsError();
}

} // namespace

int ApplyLineControl(TComm& comm, TFlowControl flow, bool dtr, bool rts)
{
    int error = 0;
    const bool xonXoff = flow == TFlowControl::XonXoff;
    const bool rtsCts = flow == TFlowControl::RtsCts;
    const TRtsControl rtsControl = rtsCts ? TRtsControl::RtsHandshake
        : rts                             ? TRtsControl::RtsEnable
                                          : TRtsControl::RtsDisable;
    // Handshakes off before the other is switched on, so the line is never under both.
    SetProperty(comm, &TComm::Outx_XonXoffFlow, &TComm::SetOutx_XonXoffFlow, xonXoff, error);
    SetProperty(comm, &TComm::Inx_XonXoffFlow, &TComm::SetInx_XonXoffFlow, xonXoff, error);
    SetProperty(comm, &TComm::Outx_CtsFlow, &TComm::SetOutx_CtsFlow, rtsCts, error);
    SetProperty(comm, &TComm::RtsControl, &TComm::SetRtsControl, rtsControl, error);
    SetProperty(comm, &TComm::DtrControl, &TComm::SetDtrControl,
        dtr ? TDtrControl::DtrEnable : TDtrControl::DtrDisable, error);
    return error;
}
