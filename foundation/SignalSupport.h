#pragma once
// Signals between processes of the same user. A process that registers a
// handler for a signal code starts one "Signal Support Thread", which serves
// a local socket named after the process id; a sender connects by the
// target's id, writes the 4-byte code (little-endian) and reads one answer
// byte: 1 when the code named a signal and raising it in the target
// succeeded, else 0. The kill code never goes through the socket: the sender
// kills the target directly.
//
// The sockets live in a folder that only their user can enter
// (/tmp/quor-signal-<uid>, mode 0700, checked to be the user's own), and the
// serving thread answers only a peer that runs as the same user or as root.

#include <cstdint>
#include <string>

using SignalCode = int32_t;

enum : SignalCode {
    SignalInterrupt = 2,
    SignalIllegalInstruction = 4,
    SignalAbort = 5,
    SignalFloatingPoint = 6,
    SignalKill = 7,
    SignalSegmentationViolation = 9,
    SignalTerminate = 11,
};

using SignalHandler = void (*)(int);

// "\\.\pipe\quor-signal-support-" followed by the process id: the name by
// which the target's endpoint is known.
std::u16string SignalPipeName(uint32_t processId);
// The file-system path of that endpoint for processes of user `uid`.
std::string SignalSocketPath(uint32_t processId, uint32_t uid);

// The runtime signal of a code and back; 0 where there is none.
int SignalCodeToRuntimeSignal(SignalCode code);
SignalCode RuntimeSignalToSignalCode(int runtimeSignal);

// Raises the code's signal in the calling thread; false for a code without a
// signal or a failed raise.
bool RaiseSignalInProcess(SignalCode code);

// Asks process `processId` to raise the code's signal in itself (through its
// signal thread), or kills it for SignalKill. False for every failure, such
// as a target without a signal thread; never raises, never logs.
bool SendSignalToProcess(uint32_t processId, SignalCode code);

// Installs `handler` for the code's signal for the object's lifetime; the
// first registration in a process starts the signal thread, which then runs
// until the process ends. Registrations must not run on two threads at once.
class ScopedSignalHandler {
public:
    ScopedSignalHandler(SignalCode code, SignalHandler handler);
    ScopedSignalHandler(const ScopedSignalHandler&) = delete;
    ScopedSignalHandler& operator=(const ScopedSignalHandler&) = delete;
    // Re-installs the previous handler of the code's signal.
    ~ScopedSignalHandler();

    SignalHandler GetPreviousHandler() const { return previous_; }

private:
    SignalCode code_;
    SignalHandler previous_ = nullptr;
    bool installed_ = false;
};

// Whether this process's signal thread has been started and serves its
// endpoint.
bool IsSignalThreadServing();

// Names the calling thread (as shown by debuggers and the system's process
// tools); the name is cut to 15 bytes.
void SetCurrentThreadName(const std::string& name);
