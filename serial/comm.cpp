/*
 * Runs one serial port from closed to open and back, and turns what its two threads report into
 * events. An open, direct or through a worker's TOpenAttempt, ends in StartThreads, which gives
 * the reader and the writer the same device, close event and FHWnd queue. Outgoing bytes go to the
 * writer as blocks; incoming blocks, errors and state changes come back as messages that
 * DispatchMessages passes to CommWndProc. Both threads borrow the device and the close event by
 * plain pointer or number, so each teardown ends the threads first, then closes the event, then
 * frees the device.
 */
#include "serial/comm.h"

#include "serial/close_event.h"
#include "serial/comm_faults.h"
#include "serial/platform/data_block.h"
#include "serial/read_thread.h"
#include "serial/receive_block.h"
#include "serial/trace.h"
#include "serial/write_thread.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Lets a test refuse the thread named by `which` ("read" or "write"). Without a faults object, or
// with its function unset, the answer is false and creation goes ahead.
bool ThreadCreationFails(const TCommEnvironment& environment, const char* which)
{
    const TCommFaults* faults = environment.Faults.get();
    return faults && faults->FailThreadCreation && faults->FailThreadCreation(which);
}

constexpr uint32_t PURGE_ALL = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// Gives the bare field value; BuildCommState shifts it to its place among the DCB flags.
uint32_t DtrControlBits(TDtrControl value)
{
    switch (value) {
    case TDtrControl::DtrEnable:
        return DTR_CONTROL_ENABLE;
    case TDtrControl::DtrDisable:
        return DTR_CONTROL_DISABLE;
    case TDtrControl::DtrHandshake:
        return DTR_CONTROL_HANDSHAKE;
    }
    // Reached only by a value outside the enumerators; it then counts as enabled, which is also
    // the property's default.
    return DTR_CONTROL_ENABLE;
}

uint32_t RtsControlBits(TRtsControl value)
{
    switch (value) {
    case TRtsControl::RtsEnable:
        return RTS_CONTROL_ENABLE;
    case TRtsControl::RtsDisable:
        return RTS_CONTROL_DISABLE;
    case TRtsControl::RtsHandshake:
        return RTS_CONTROL_HANDSHAKE;
    case TRtsControl::RtsTransmissionAvailable:
        return RTS_CONTROL_TOGGLE;
    }
    return RTS_CONTROL_ENABLE;
}

uint32_t Flag(bool on, uint32_t bit)
{
    return on ? bit : 0u;
}

} // namespace

TComm::TComm()
    : TComm(TCommEnvironment {})
{
}

// FHWnd is built from FEnvironment, not from the parameter, which has been moved from by then.
// This relies on FEnvironment being declared before FHWnd in the class.
TComm::TComm(TCommEnvironment environment)
    : FEnvironment(std::move(environment))
    , FHWnd(CWM_RXDATA, FEnvironment.WindowQueueLimit, FEnvironment.WindowWater)
{
    // Calling an empty std::function would throw, so an unset opener gets the default. The two
    // slow-open functions may stay empty: BeginStartComm tests them and then opens directly.
    if (!FEnvironment.OpenDevice)
        FEnvironment.OpenDevice = OpenCommDevice;
    // A thread whose post was refused must still be able to report that it ends: one place
    // each for the reader's and the writer's hang-up.
    FHWnd.Reserve(CWM_HANGUP, 2);
}

TComm::~TComm()
{
    // With the port already closed and no open under way this does nothing, so an earlier StopComm
    // does no harm.
    StopComm();
}

// ---- Settings ----

TDCB TComm::BuildCommState(const TDCB& read) const
{
    // Starts from the block the device reported, so that members not assigned below keep the
    // device's values. Flags is the exception: it is assigned whole, and a flag bit not named here
    // becomes 0.
    TDCB dcb = read;
    dcb.BaudRate = FBaudRate;
    dcb.Flags = DcbFlag::fBinary | Flag(FParityCheck, DcbFlag::fParity)
        | Flag(FOutx_CtsFlow, DcbFlag::fOutxCtsFlow) | Flag(FOutx_DsrFlow, DcbFlag::fOutxDsrFlow)
        | DtrControlBits(FDtrControl) << DcbFlag::fDtrControlShift
        | Flag(FDsrSensitivity, DcbFlag::fDsrSensitivity)
        | Flag(FTxContinueOnXoff, DcbFlag::fTXContinueOnXoff)
        | Flag(FOutx_XonXoffFlow, DcbFlag::fOutX) | Flag(FInx_XonXoffFlow, DcbFlag::fInX)
        | Flag(FReplaceWhenParityError, DcbFlag::fErrorChar) | Flag(FIgnoreNullChar, DcbFlag::fNull)
        | RtsControlBits(FRtsControl) << DcbFlag::fRtsControlShift;
    dcb.XonLim = FXonLimit;
    dcb.XoffLim = FXoffLimit;
    // The enumerators count from 0 for five bits, so _8 has the value 3 and gives 3 + 5 = 8.
    // Parity and StopBits need no such step: their enumerators are in the order of the DCB codes
    // (None 0, Odd 1, Even 2; one stop bit 0, one and a half 1, two 2).
    dcb.ByteSize = static_cast<uint8_t>(static_cast<uint8_t>(FByteSize) + 5);
    dcb.Parity = static_cast<uint8_t>(FParity);
    dcb.StopBits = static_cast<uint8_t>(FStopBits);
    dcb.XonChar = FXonChar;
    dcb.XoffChar = FXoffChar;
    dcb.ErrorChar = FReplacedChar;
    return dcb;
}

TCommTimeouts TComm::BuildCommTimeouts() const
{
    return TCommTimeouts { FReadIntervalTimeout, FReadTotalTimeoutMultiplier,
        FReadTotalTimeoutConstant, FWriteTotalTimeoutMultiplier, FWriteTotalTimeoutConstant };
}

// Settings the driver refuses are simply not in force; LastSettingsError says why, and the
// rate read back says what the driver made of the one asked for.
void TComm::ApplyCommState()
{
    TDCB dcb;
    // A failed read is only traced; the write below is still tried, with the properties put over
    // the block as it stands.
    if (int error = FDevice->GetCommState(dcb))
        TraceFailure("GetCommState", error, FCommName);
    FLastSettingsError = FDevice->SetCommState(BuildCommState(dcb));
    if (FLastSettingsError != 0)
        TraceFailure("SetCommState", FLastSettingsError, FCommName);
    TDCB applied;
    const int readBack = FDevice->GetCommState(applied);
    if (readBack != 0)
        TraceFailure("GetCommState (reading the rate back)", readBack, FCommName);
    // Takes the rate from the device, not from FBaudRate, as a driver may settle on another one. 0
    // means unknown, so a stale rate is never shown after a failed read.
    FAppliedBaudRate = readBack == 0 ? applied.BaudRate : 0;
}

void TComm::ApplyCommTimeouts()
{
    if (int error = FDevice->SetCommTimeouts(BuildCommTimeouts()))
        TraceFailure("SetCommTimeouts", error, FCommName);
}

// Common path of the line setters. The field is changed even while the port is closed, and the
// next open picks it up; on an open port the whole block is written again, so changing three
// settings costs three writes.
template <typename T> void TComm::SetLineSetting(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    // The worker got a copy of the settings when the open began, and FDevice is still null, so the
    // change can't reach the device now. Going from 9600 to 115200 at this point only sets the
    // flag, and FinishStart applies the new rate. The flag stays set even if the old value is
    // restored.
    FChangedWhileOpening = FChangedWhileOpening || FAttempt != nullptr;
    if (FDevice)
        ApplyCommState();
}

// Same rules as SetLineSetting, but only the time-outs are rewritten, so the line settings in
// force are not touched.
template <typename T> void TComm::SetTimeoutSetting(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    FChangedWhileOpening = FChangedWhileOpening || FAttempt != nullptr;
    if (FDevice)
        ApplyCommTimeouts();
}

void TComm::SetBaudRate(uint32_t value)
{
    SetLineSetting(FBaudRate, value);
}
void TComm::SetParityCheck(bool value)
{
    SetLineSetting(FParityCheck, value);
}
void TComm::SetOutx_CtsFlow(bool value)
{
    SetLineSetting(FOutx_CtsFlow, value);
}
void TComm::SetOutx_DsrFlow(bool value)
{
    SetLineSetting(FOutx_DsrFlow, value);
}
void TComm::SetDtrControl(TDtrControl value)
{
    SetLineSetting(FDtrControl, value);
}
void TComm::SetDsrSensitivity(bool value)
{
    SetLineSetting(FDsrSensitivity, value);
}
void TComm::SetTxContinueOnXoff(bool value)
{
    SetLineSetting(FTxContinueOnXoff, value);
}
void TComm::SetOutx_XonXoffFlow(bool value)
{
    SetLineSetting(FOutx_XonXoffFlow, value);
}
void TComm::SetInx_XonXoffFlow(bool value)
{
    SetLineSetting(FInx_XonXoffFlow, value);
}
void TComm::SetReplaceWhenParityError(bool value)
{
    SetLineSetting(FReplaceWhenParityError, value);
}
void TComm::SetIgnoreNullChar(bool value)
{
    SetLineSetting(FIgnoreNullChar, value);
}
void TComm::SetRtsControl(TRtsControl value)
{
    SetLineSetting(FRtsControl, value);
}
void TComm::SetXonLimit(uint16_t value)
{
    SetLineSetting(FXonLimit, value);
}
void TComm::SetXoffLimit(uint16_t value)
{
    SetLineSetting(FXoffLimit, value);
}
void TComm::SetByteSize(TByteSize value)
{
    SetLineSetting(FByteSize, value);
}
void TComm::SetStopBits(TStopBits value)
{
    SetLineSetting(FStopBits, value);
}
void TComm::SetXonChar(char value)
{
    SetLineSetting(FXonChar, value);
}
void TComm::SetXoffChar(char value)
{
    SetLineSetting(FXoffChar, value);
}
void TComm::SetReplacedChar(char value)
{
    SetLineSetting(FReplacedChar, value);
}
void TComm::SetReadIntervalTimeout(uint32_t value)
{
    SetTimeoutSetting(FReadIntervalTimeout, value);
}
void TComm::SetReadTotalTimeoutMultiplier(uint32_t value)
{
    SetTimeoutSetting(FReadTotalTimeoutMultiplier, value);
}
void TComm::SetReadTotalTimeoutConstant(uint32_t value)
{
    SetTimeoutSetting(FReadTotalTimeoutConstant, value);
}
void TComm::SetWriteTotalTimeoutMultiplier(uint32_t value)
{
    SetTimeoutSetting(FWriteTotalTimeoutMultiplier, value);
}
void TComm::SetWriteTotalTimeoutConstant(uint32_t value)
{
    SetTimeoutSetting(FWriteTotalTimeoutConstant, value);
}

// ---- Opening and stopping ----

void TComm::StartComm()
{
    // An open under way counts as open: otherwise its device would arrive later and replace the
    // one opened here.
    if (FDevice || FAttempt) {
        TraceFailure("StartComm on an open port", 0, FCommName);
        throw ECommsError("This serial port already opened", 0, FCommName);
    }
    int error = 0;
    std::unique_ptr<TCommDevice> device = FEnvironment.OpenDevice(FCommName, error);
    if (!device) {
        TraceFailure("open", error, FCommName);
        throw ECommsError("Error opening serial port", error, FCommName);
    }
    // Until this has succeeded the device is held by the local pointer alone, so the throw closes
    // it and leaves the component closed and ready for another try.
    if (int rc = device->SetupComm(4096, 4096); rc != 0) {
        TraceFailure("SetupComm", rc, FCommName);
        throw ECommsError("Cannot setup comm buffer", rc, FCommName);
    }
    FDevice = std::move(device);
    // Old input and output are dropped, and time-outs and line settings written, before the
    // threads exist, so the reader's first read already runs under the new settings.
    FDevice->Purge(PURGE_ALL);
    FSendDataEmpty = true;
    ApplyCommTimeouts();
    ApplyCommState();
    StartThreads();
}

bool TComm::BeginStartComm()
{
    // With either function unset, every name takes the direct way. StartComm makes its own check
    // for an open port, which is why the check below serves the slow way only.
    if (!FEnvironment.OpensSlowly || !FEnvironment.OpenSlowDevice
        || !FEnvironment.OpensSlowly(FCommName)) {
        StartComm();
        return true;
    }
    if (FDevice || FAttempt) {
        TraceFailure("BeginStartComm on an open port", 0, FCommName);
        throw ECommsError("This serial port already opened", 0, FCommName);
    }
    // No device can be asked for its present block yet, so the settings are built on a default
    // one. The request carries copies, which later setter calls do not alter.
    TOpenRequest request { FCommName, BuildCommState(TDCB {}), BuildCommTimeouts(),
        FEnvironment.OpenSlowDevice };
    try {
        // The number goes up for each attempt, even one that fails to start, so a late CWM_OPENED
        // can be told from the current one: after attempt 1 is cancelled and attempt 2 begun, a
        // message with 1 no longer matches.
        FAttempt = TOpenAttempt::Start(std::move(request), FHWnd, ++FAttemptNumber);
    } catch (const std::system_error& e) {
        TraceFailure("starting the open's worker", e.code().value(), FCommName);
        throw ECommsError("Error opening serial port", e.code().value(), FCommName);
    }
    FChangedWhileOpening = false;
    return false;
}

void TComm::CancelStartComm()
{
    // Abandon comes before the pointer is dropped, as nothing here can reach the attempt
    // afterwards. With FAttempt null, FinishStart ignores a CWM_OPENED that is still in the queue.
    if (FAttempt)
        FAttempt->Abandon();
    FAttempt.reset();
}

// The worker's outcome, on the user-interface thread: a device that opened gets its threads
// here, and settings changed meanwhile follow once they run (so they do not wait for a reply).
void TComm::FinishStart(uintptr_t number)
{
    TOpenResult result;
    // Take comes last, so a result is taken only from the current attempt. When it has none yet,
    // FAttempt stays in place and a later call tries again.
    if (!FAttempt || number != FAttemptNumber || !FAttempt->Take(result))
        return;
    // Cleared before any event fires, so Opening() is already false in OnOpened and a handler can
    // begin another open.
    FAttempt.reset();
    try {
        if (!result.Device)
            throw ECommsError(result.Message, result.Error, FCommName);
        FDevice = std::move(result.Device);
        FSendDataEmpty = true;
        FLastSettingsError = result.SettingsError;
        FAppliedBaudRate = result.AppliedBaudRate;
        // A failure in here arrives as ECommsError from FailStart, which has already released the
        // device, so the catch below reports it just like an open that failed.
        StartThreads();
    } catch (const ECommsError& failure) {
        if (OnOpened)
            OnOpened(*this, &failure);
        return;
    }
    if (FChangedWhileOpening) {
        ApplyCommTimeouts();
        ApplyCommState();
    }
    // Stands outside the try block, so an ECommsError thrown by the handler itself is not taken
    // for a failed open and reported a second time.
    if (OnOpened)
        OnOpened(*this, nullptr);
}

void TComm::StartThreads()
{
    const TCommFaults* faults = FEnvironment.Faults.get();
    hCloseEvent
        = faults && faults->CreateCloseEvent ? faults->CreateCloseEvent() : CreateCloseEvent();
    // errno is passed as an argument and so read before FailStart's tracing and clean-up can
    // change it.
    if (hCloseEvent < 0)
        FailStart("eventfd", "Unable to create event", errno);
    CreateReadThread();
    CreateWriteThread();
    ResumeThreads();
    FDevice->ThreadsRunning();
}

void TComm::CreateReadThread()
{
    try {
        if (ThreadCreationFails(FEnvironment, "read"))
            throw std::system_error(EAGAIN, std::generic_category(), "read thread");
        // Only the object is made here. The thread stays unstarted until ResumeThreads, which
        // leaves time to fill in the members below without a lock.
        ReadThread = std::make_unique<TReadThread>();
    } catch (const std::exception&) {
        // The catch covers every standard exception, running out of memory too, and reports them
        // all as EAGAIN.
        FailStart("creating the read thread", "Unable to create read thread", EAGAIN);
    }
    ReadThread->hCommFile = FDevice.get();
    ReadThread->hCloseEvent = hCloseEvent;
    ReadThread->hComm32Window = &FHWnd;
    ReadThread->PortName = FCommName;
    ReadThread->SetPriority(TThreadPriority::Highest);
}

void TComm::CreateWriteThread()
{
    try {
        if (ThreadCreationFails(FEnvironment, "write"))
            throw std::system_error(EAGAIN, std::generic_category(), "write thread");
        WriteThread = std::make_unique<TWriteThread>(FEnvironment.WriterQueueLimit);
    } catch (const std::exception&) {
        FailStart("creating the write thread", "Unable to create write thread", EAGAIN);
    }
    WriteThread->hCommFile = FDevice.get();
    WriteThread->hCloseEvent = hCloseEvent;
    WriteThread->hComm32Window = &FHWnd;
    WriteThread->PortName = FCommName;
    // The writer shares this flag with SendDataEmpty(), which reads it on another thread; hence
    // the atomic.
    WriteThread->pFSendDataEmpty = &FSendDataEmpty;
    WriteThread->SetPriority(TThreadPriority::Higher);
}

// The system thread comes into being only here, so this is where a thread that cannot be had
// shows; it fails the start as its creation would have.
void TComm::ResumeThreads()
{
    try {
        ReadThread->Resume();
    } catch (const std::system_error& e) {
        FailStart("starting the read thread", "Unable to create read thread", e.code().value());
    }
    try {
        WriteThread->Resume();
    } catch (const std::system_error& e) {
        // The reader is already running at this point; FailStart wakes and joins it through
        // StopReadThread.
        FailStart("starting the write thread", "Unable to create write thread", e.code().value());
    }
}

bool TComm::PurgeWrite()
{
    if (!WriteThread || WriteThread->Ended())
        return false;
    // The purge is opened before its message is posted and taken back if the queue refuses it, so
    // no purge is left open without a CWM_TXPURGE to follow.
    WriteThread->BeginPurge();
    if (!WriteThread->Queue().Post(CWM_TXPURGE, 0, 0)) {
        WriteThread->CancelPurge();
        return false;
    }
    return true;
}

// Works from any step of StartThreads, since each release copes with what was not made yet. The
// writer needs no wake-up here: resuming it is the last step that can fail, so it never runs when
// this is called.
void TComm::FailStart(const char* function, const char* message, int systemError)
{
    TraceFailure(function, systemError, FCommName);
    StopReadThread();
    WriteThread.reset();
    CloseCloseEvent();
    FDevice.reset();
    FAppliedBaudRate = 0;
    throw ECommsError(message, systemError, FCommName);
}

void TComm::StopComm()
{
    // Comes before the test of FDevice, because during a slow open the device is still null and
    // the early return would leave the attempt alive.
    CancelStartComm();
    if (!FDevice)
        return;
    StopReadThread();
    StopWriteThread();
    CloseCloseEvent();
    // Must follow both stops: they call Purge on the device, and the threads use it until they are
    // joined.
    FDevice.reset();
    FAppliedBaudRate = 0;
}

void TComm::StopReadThread()
{
    if (!ReadThread)
        return;
    SetCloseEvent();
    FDevice->Purge(PURGE_RXABORT | PURGE_RXCLEAR);
    // Every wait of the port threads includes the close event: they end at once, and the
    // destructor joins.
    ReadThread.reset();
}

void TComm::StopWriteThread()
{
    if (!WriteThread)
        return;
    // The event is shared, so StopReadThread has normally set it already. Setting it again only
    // raises the counter, and keeps this method correct without that earlier call.
    SetCloseEvent();
    FDevice->Purge(PURGE_TXABORT | PURGE_TXCLEAR);
    FSendDataEmpty = true;
    WriteThread.reset();
}

void TComm::SetCloseEvent()
{
    if (hCloseEvent >= 0)
        ::SetCloseEvent(hCloseEvent);
}

void TComm::CloseCloseEvent()
{
    if (hCloseEvent >= 0)
        close(hCloseEvent);
    // -1 marks that there is no event: a second call closes nothing, and SetCloseEvent writes to
    // nothing. Without it a later close could hit an unrelated descriptor that was given the same
    // number.
    hCloseEvent = -1;
}

// ---- Sending and modem lines ----

bool TComm::WriteCommData(const void* pDataToWrite, uint16_t dwSizeofDataToWrite)
{
    // An ended writer keeps its object until StopComm, so the pointer alone does not show that
    // someone will take the bytes.
    if (!WriteThread || WriteThread->Ended())
        return false;
    if (dwSizeofDataToWrite == 0)
        return false;
    // Copied first, so that the bytes a direct write leaves always have a block to wait in.
    TDataBlockPtr block(AllocDataBlockCopy(pDataToWrite, dwSizeofDataToWrite));
    if (!block)
        return false;
    return WriteThread->HandOver(block, dwSizeofDataToWrite);
}

uint32_t TComm::GetModemState()
{
    uint32_t status = 0;
    if (!FDevice)
        return 0;
    if (int error = FDevice->GetCommModemStatus(status); error != 0) {
        TraceFailure("GetCommModemStatus", error, FCommName);
        return 0;
    }
    return status;
}

int TComm::SetCommBreak()
{
    return SetBreak(true);
}

int TComm::ClearCommBreak()
{
    return SetBreak(false);
}

int TComm::SetBreak(bool on)
{
    // A closed port gives EBADF and is traced like a refusal by the device.
    const int error = FDevice ? FDevice->SetBreak(on) : EBADF;
    if (error != 0)
        TraceFailure(on ? "SetCommBreak" : "ClearCommBreak", error, FCommName);
    return error;
}

// ---- The hidden window ----

size_t TComm::DispatchMessages(size_t maxMessages)
{
    size_t handled = 0;
    TMessage message;
    while (handled < maxMessages && FHWnd.Take(message)) {
        ++handled;
        CommWndProc(message);
    }
    // A worker whose post found the queue full is seen once the queue has drained.
    if (handled < maxMessages && FAttempt)
        FinishStart(FAttemptNumber);
    return handled;
}

void TComm::CommWndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CWM_RXDATA: {
        // Freed also when a handler throws.
        TDataBlockPtr block(reinterpret_cast<uint8_t*>(Message.LParam));
        // The block belongs to this scope, not to the port, so it stays valid during the handlers,
        // but they must copy any bytes they want to keep. The length is in the low 16 bits of
        // WParam.
        DoReceiveBlock(block.get(), static_cast<uint16_t>(Message.WParam & 0xFFFF));
        break;
    }
    case CWM_RXERROR:
        DoReceiveError(static_cast<uint32_t>(Message.LParam));
        break;
    case CWM_HANGUP:
        // Stored before the event fires, so the handler can read it with HangupError(). The port
        // is not closed here; that is left to the owner.
        FHangupError = static_cast<int>(Message.LParam);
        DoRequestHangup();
        break;
    case CWM_MODEMSTATE:
        DoModemStateChange(static_cast<uint32_t>(Message.LParam));
        break;
    case CWM_TXEMPTY:
        DoSendDataEmpty();
        break;
    case CWM_OPENED:
        FinishStart(Message.WParam);
        break;
    case CWM_SETTINGS:
        DoSettingsConfirmed(
            static_cast<int>(Message.LParam), static_cast<uint32_t>(Message.WParam));
        break;
    default:
        break;
    }
}

void TComm::DoReceiveBlock(uint8_t* Block, uint16_t BufferLength)
{
    const TReceiveBlockInfo& info = ReceiveBlockInfo(Block, BufferLength);
    // Set before either event, as both handlers may ask for ReceivedAt().
    FReceivedAt = info.ReadAt;
    if (info.MarkCount > 0)
        DoLineErrors(ReceiveBlockMarks(Block, BufferLength), info.MarkCount);
    if (BufferLength > 0)
        DoReceiveData(Block, BufferLength);
}

// Like the other Do methods, tests the handler first: an event nobody set is dropped, where
// calling an empty std::function would throw.
void TComm::DoLineErrors(const TLineErrorMark* Marks, size_t Count)
{
    if (OnLineErrors)
        OnLineErrors(*this, Marks, Count);
}

void TComm::DoReceiveData(const void* Buffer, uint16_t BufferLength)
{
    if (OnReceiveData)
        OnReceiveData(*this, Buffer, BufferLength);
}

void TComm::DoReceiveError(uint32_t EvtMask)
{
    if (OnReceiveError)
        OnReceiveError(*this, EvtMask);
}

void TComm::DoModemStateChange(uint32_t ModemEvent)
{
    if (OnModemStateChange)
        OnModemStateChange(*this, ModemEvent);
}

void TComm::DoRequestHangup()
{
    if (OnRequestHangup)
        OnRequestHangup(*this);
}

void TComm::DoSettingsConfirmed(int error, uint32_t unconfirmed)
{
    // A confirmation can still be in the queue when the port closes; without a device there is no
    // rate to read, and the event is dropped.
    if (!FDevice)
        return;
    FLastSettingsError = error;
    TDCB applied;
    // Read again because the rate stored when the settings were written may differ from the one
    // now confirmed. Both values are updated before the event, so its handler sees the new ones.
    FAppliedBaudRate = FDevice->GetCommState(applied) == 0 ? applied.BaudRate : 0;
    if (OnSettingsConfirmed)
        OnSettingsConfirmed(*this, error, unconfirmed);
}

void TComm::DoSendDataEmpty()
{
    if (OnSendDataEmpty)
        OnSendDataEmpty(*this);
}
