#pragma once
// TComm: one serial port with a reader and a writer thread. The threads report only by
// posting messages to the component's queue (its "hidden window", Handle()); the owner's event
// loop watches Handle().EventFd() and calls DispatchMessages(), which turns each message into
// its events on the calling (user-interface) thread.
//
// Every operation below is called on the user-interface thread.

#include "serial/comm_messages.h"
#include "serial/open_attempt.h"
#include "serial/platform/comm_device.h"
#include "serial/platform/comm_types.h"
#include "serial/platform/message_queue.h"
#include "serial/platform/net/net_connect.h"
#include "serial/platform/open_device.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class TComm;
class TReadThread;
class TWriteThread;

enum class TParity : uint8_t { None, Odd, Even, Mark, Space };
enum class TStopBits : uint8_t { _1, _1_5, _2 };
enum class TByteSize : uint8_t { _5, _6, _7, _8 };
enum class TDtrControl : uint8_t { DtrEnable, DtrDisable, DtrHandshake };
enum class TRtsControl : uint8_t { RtsEnable, RtsDisable, RtsHandshake, RtsTransmissionAvailable };

// Raised by StartComm only. what() is one of the fixed messages; SystemError() the errno
// behind it when there was one (0 otherwise) and PortName() the name tried, for a caller that
// wants to say why.
class ECommsError : public std::runtime_error {
public:
    explicit ECommsError(const std::string& message, int systemError = 0, std::string portName = {})
        : std::runtime_error(message)
        , FSystemError(systemError)
        , FPortName(std::move(portName))
    {
    }
    int SystemError() const { return FSystemError; }
    const std::string& PortName() const { return FPortName; }

private:
    int FSystemError;
    std::string FPortName;
};

using TReceiveDataEvent
    = std::function<void(TComm& Sender, const void* Buffer, uint16_t BufferLength)>;
using TReceiveErrorEvent = std::function<void(TComm& Sender, uint32_t EventMask)>;
using TModemStateChangeEvent = std::function<void(TComm& Sender, uint32_t ModemEvent)>;
using TNotifyEvent = std::function<void(TComm& Sender)>;
using TSendDataEmptyEvent = std::function<void(TComm& Sender)>;
using TLineErrorEvent
    = std::function<void(TComm& Sender, const TLineErrorMark* Marks, size_t Count)>;
// The outcome of an open on the worker: null when the port is open, else why it is not.
using TOpenedEvent = std::function<void(TComm& Sender, const ECommsError* Failure)>;
// A settings change that a server confirms later: 0, or ETIMEDOUT with the SI_* bits of the
// settings it left unconfirmed.
using TSettingsEvent = std::function<void(TComm& Sender, int Error, uint32_t Unconfirmed)>;

// What the component needs from the system, replaceable so tests can run it over a fake
// device and make each step of StartComm fail.
struct TCommFaults;

struct TCommEnvironment {
    // Opens the named port (a tty or a network name); null with `error` (errno) set on failure.
    std::function<std::unique_ptr<TCommDevice>(const std::string& name, int& error)> OpenDevice
        = OpenCommDevice;
    // Whether opening `name` may wait on the outside world; BeginStartComm then opens it with
    // OpenSlowDevice on a worker thread.
    std::function<bool(const std::string& name)> OpensSlowly = IsNetworkName;
    TSlowOpen OpenSlowDevice = OpenNetworkPort;
    // Faults the tests make in StartComm's steps (serial/comm_faults.h); none by default.
    std::shared_ptr<const TCommFaults> Faults;
    size_t WindowQueueLimit = TMessageQueue::DefaultLimit;
    size_t WriterQueueLimit = TMessageQueue::DefaultLimit;
    TQueueWater WindowWater = {};
};

class TComm {
public:
    TComm();
    explicit TComm(TCommEnvironment environment);
    // Stops an open port as StopComm does.
    ~TComm();
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // Opens CommName, writes time-outs and line settings, starts the reader then the writer.
    // Throws ECommsError with a fixed message; the component is then closed and reusable.
    void StartComm();
    // As StartComm, but a name that may wait on the outside world (OpensSlowly: a network port)
    // opens on a worker thread: false is returned at once, Opening() holds, and OnOpened tells
    // the outcome from DispatchMessages. Any other name is open (or ECommsError thrown) on
    // return, with true and no OnOpened. Throws also when the worker cannot start (EBUSY while
    // too many earlier attempts still wait for a name lookup).
    bool BeginStartComm();
    // Abandons an open under way (no-op otherwise): OnOpened does not come for it; its worker
    // ends by itself and closes what it opened.
    void CancelStartComm();
    bool Opening() const { return FAttempt != nullptr; }
    // Stops both threads and closes the port; returns after both have ended. Abandons an open
    // under way. No-op when closed.
    void StopComm();
    // Hands a copy of the bytes to the writer thread; a short block that finds the writer idle
    // is written at once from here, in order all the same (write_thread.h). False when nothing
    // was queued (closed port, count 0, no memory, writer gone or its queue full). Never blocks
    // on the port.
    bool WriteCommData(const void* pDataToWrite, uint16_t dwSizeofDataToWrite);
    // Nothing handed over so far is written any more: the writer drops what it holds and the
    // device discards its output buffer; what is handed over afterwards goes out as usual.
    // False when the port is closed or the writer gone (or, rarely, its queue full; then what
    // is already held still goes out).
    bool PurgeWrite();
    // Modem status bits (MS_*), 0 when they cannot be read or the port is closed.
    uint32_t GetModemState();
    // Start and end a break on the transmit line. 0, or errno (EBADF when closed).
    int SetCommBreak();
    int ClearCommBreak();

    // The rate the device reported back after the last write of the line settings (StartComm
    // or a setter on the open port); 0 when closed or when it could not be read.
    uint32_t AppliedBaudRate() const { return FAppliedBaudRate; }
    // errno of the last write of the line settings, 0 when the device took them. On a network
    // port the server's confirmation comes later: OnSettingsConfirmed then updates this.
    int LastSettingsError() const { return FLastSettingsError; }
    // The errno the last hang-up came with (0 when its thread gave none).
    int HangupError() const { return FHangupError; }
    // Inside OnReceiveData and OnLineErrors: when the reader thread read the block's first
    // byte (or found its first mark), not when the block is delivered.
    std::chrono::system_clock::time_point ReceivedAt() const { return FReceivedAt; }

    // The hidden window: the queue the threads post to.
    TMessageQueue& Handle() { return FHWnd; }
    // Runs CommWndProc on up to `maxMessages` waiting messages, in posting order; returns how
    // many were handled.
    size_t DispatchMessages(size_t maxMessages = SIZE_MAX);
    bool SendDataEmpty() const { return FSendDataEmpty.load(); }
    bool IsOpen() const { return FDevice != nullptr; }

    const std::string& CommName() const { return FCommName; }
    void SetCommName(std::string value) { FCommName = std::move(value); }
    uint32_t BaudRate() const { return FBaudRate; }
    void SetBaudRate(uint32_t value);
    bool ParityCheck() const { return FParityCheck; }
    void SetParityCheck(bool value);
    bool Outx_CtsFlow() const { return FOutx_CtsFlow; }
    void SetOutx_CtsFlow(bool value);
    bool Outx_DsrFlow() const { return FOutx_DsrFlow; }
    void SetOutx_DsrFlow(bool value);
    TDtrControl DtrControl() const { return FDtrControl; }
    void SetDtrControl(TDtrControl value);
    bool DsrSensitivity() const { return FDsrSensitivity; }
    void SetDsrSensitivity(bool value);
    bool TxContinueOnXoff() const { return FTxContinueOnXoff; }
    void SetTxContinueOnXoff(bool value);
    bool Outx_XonXoffFlow() const { return FOutx_XonXoffFlow; }
    void SetOutx_XonXoffFlow(bool value);
    bool Inx_XonXoffFlow() const { return FInx_XonXoffFlow; }
    void SetInx_XonXoffFlow(bool value);
    bool ReplaceWhenParityError() const { return FReplaceWhenParityError; }
    void SetReplaceWhenParityError(bool value);
    bool IgnoreNullChar() const { return FIgnoreNullChar; }
    void SetIgnoreNullChar(bool value);
    TRtsControl RtsControl() const { return FRtsControl; }
    void SetRtsControl(TRtsControl value);
    uint16_t XonLimit() const { return FXonLimit; }
    void SetXonLimit(uint16_t value);
    uint16_t XoffLimit() const { return FXoffLimit; }
    void SetXoffLimit(uint16_t value);
    TByteSize ByteSize() const { return FByteSize; }
    void SetByteSize(TByteSize value);
    TParity Parity() const { return FParity; }
    void SetParity(TParity value) { FParity = value; }
    TStopBits StopBits() const { return FStopBits; }
    void SetStopBits(TStopBits value);
    char XonChar() const { return FXonChar; }
    void SetXonChar(char value);
    char XoffChar() const { return FXoffChar; }
    void SetXoffChar(char value);
    char ReplacedChar() const { return FReplacedChar; }
    void SetReplacedChar(char value);
    uint32_t ReadIntervalTimeout() const { return FReadIntervalTimeout; }
    void SetReadIntervalTimeout(uint32_t value);
    uint32_t ReadTotalTimeoutMultiplier() const { return FReadTotalTimeoutMultiplier; }
    void SetReadTotalTimeoutMultiplier(uint32_t value);
    uint32_t ReadTotalTimeoutConstant() const { return FReadTotalTimeoutConstant; }
    void SetReadTotalTimeoutConstant(uint32_t value);
    uint32_t WriteTotalTimeoutMultiplier() const { return FWriteTotalTimeoutMultiplier; }
    void SetWriteTotalTimeoutMultiplier(uint32_t value);
    uint32_t WriteTotalTimeoutConstant() const { return FWriteTotalTimeoutConstant; }
    void SetWriteTotalTimeoutConstant(uint32_t value);

    TReceiveDataEvent OnReceiveData;
    TReceiveErrorEvent OnReceiveError;
    TModemStateChangeEvent OnModemStateChange;
    TNotifyEvent OnRequestHangup;
    TSendDataEmptyEvent OnSendDataEmpty;
    // Fired just before OnReceiveData of the block whose line errors these are (see
    // TLineErrorMark). A block may carry marks and no byte (a break on a quiet line): then this
    // fires alone, every Offset 0.
    TLineErrorEvent OnLineErrors;
    TOpenedEvent OnOpened;
    TSettingsEvent OnSettingsConfirmed;

private:
    friend struct TCommProbe; // the tests' view of what is built (serial/comm_faults.h)

    // The device block ApplyCommState builds from the properties.
    TDCB BuildCommState(const TDCB& read) const;
    TCommTimeouts BuildCommTimeouts() const;
    void ApplyCommState();
    void ApplyCommTimeouts();
    template <typename T> void SetLineSetting(T& field, T value);
    template <typename T> void SetTimeoutSetting(T& field, T value);
    void StartThreads();
    void FinishStart(uintptr_t number);
    void DoSettingsConfirmed(int error, uint32_t unconfirmed);
    void CreateReadThread();
    void CreateWriteThread();
    void ResumeThreads();
    // Releases what a failing StartComm acquired (threads, close event, port) and throws.
    [[noreturn]] void FailStart(const char* function, const char* message, int systemError);
    int SetBreak(bool on);
    void StopReadThread();
    void StopWriteThread();
    void SetCloseEvent();
    void CloseCloseEvent();

    void CommWndProc(TMessage& Message);
    void DoReceiveBlock(uint8_t* Block, uint16_t BufferLength);
    void DoLineErrors(const TLineErrorMark* Marks, size_t Count);
    void DoReceiveData(const void* Buffer, uint16_t BufferLength);
    void DoReceiveError(uint32_t EvtMask);
    void DoModemStateChange(uint32_t ModemEvent);
    void DoRequestHangup();
    void DoSendDataEmpty();

    TCommEnvironment FEnvironment;
    TMessageQueue FHWnd;
    std::unique_ptr<TCommDevice> FDevice; // the port; null exactly while closed
    std::atomic<bool> FSendDataEmpty = true;
    // Declared after the device and the queue they borrow, so they go first.
    std::unique_ptr<TReadThread> ReadThread;
    std::unique_ptr<TWriteThread> WriteThread;
    int hCloseEvent = -1; // eventfd; meaningful only while open
    uint32_t FAppliedBaudRate = 0;
    int FLastSettingsError = 0;
    int FHangupError = 0;
    std::shared_ptr<TOpenAttempt> FAttempt; // the open under way on a worker
    uintptr_t FAttemptNumber = 0;
    bool FChangedWhileOpening = false;
    std::chrono::system_clock::time_point FReceivedAt {};

    std::string FCommName = "COM2";
    uint32_t FBaudRate = 9600;
    bool FParityCheck = false;
    bool FOutx_CtsFlow = false;
    bool FOutx_DsrFlow = false;
    TDtrControl FDtrControl = TDtrControl::DtrEnable;
    bool FDsrSensitivity = false;
    bool FTxContinueOnXoff = true;
    bool FOutx_XonXoffFlow = true;
    bool FInx_XonXoffFlow = true;
    bool FReplaceWhenParityError = false;
    bool FIgnoreNullChar = false;
    TRtsControl FRtsControl = TRtsControl::RtsEnable;
    uint16_t FXonLimit = 500;
    uint16_t FXoffLimit = 500;
    TByteSize FByteSize = TByteSize::_8;
    TParity FParity = TParity::None;
    TStopBits FStopBits = TStopBits::_1;
    char FXonChar = 17;
    char FXoffChar = 19;
    char FReplacedChar = 0;
    uint32_t FReadIntervalTimeout = 100;
    uint32_t FReadTotalTimeoutMultiplier = 0;
    uint32_t FReadTotalTimeoutConstant = 0;
    uint32_t FWriteTotalTimeoutMultiplier = 0;
    uint32_t FWriteTotalTimeoutConstant = 0;
};
