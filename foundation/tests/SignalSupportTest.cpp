/*
 * Exercises the signal support layer: the two-way mapping between portable signal codes and
 * runtime signals, the naming of each process's endpoint, delivery to another process through a
 * socket served by a signal thread, scoped handler installation and thread naming. Most tests
 * launch the helper named by kChild in one of its modes: "serve" answers on its endpoint, "sleep"
 * runs without one, and "send" signals a given pid. Exchange writes raw requests over a
 * sequenced-packet socket at the path from SignalSocketPath, so the server's handling of wrong
 * lengths and foreign peers is checked directly.
 */
#include "foundation/SignalSupport.h"

#include "foundation/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef SECBIT_NO_SETUID_FIXUP
// Fallback for headers that lack the securebits constant; it is only passed to prctl in the test
// that changes user.
#define SECBIT_NO_SETUID_FIXUP 4
#endif

namespace {
// Path of the helper executable, fixed at build time; every test that starts a child runs it with
// a mode word as first argument.
const std::string kChild = FOUNDATION_TEST_CHILD;

// A child that serves its signal endpoint and exits with 42 on SignalTerminate.
std::shared_ptr<Process> StartServer(ProcessLauncher& launcher) {
    ProcessStartInfo info({kChild, "serve"});
    // Only stdout is redirected, because the helper reports readiness there.
    info.SetRedirectMask(RedirectStdout);
    auto process = launcher.StartProcess(info);
    std::string line;
    // Blocks until the helper prints its first line, so the endpoint exists before any test
    // connects to it.
    std::getline(*process->GetStdout(), line);
    EXPECT_EQ("ready", line);
    return process;
}

// Connects to a process's endpoint, sends `request` and returns the number
// of answer bytes (0 when the server closed without one, -1 on failure).
int Exchange(uint32_t pid, const std::string& request, unsigned char* answer = nullptr) {
    // Sequenced packets keep message boundaries, so a 2- or 5-byte request arrives as one record
    // that the server can reject by its length.
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path depends on both the target pid and the caller's effective uid, so it matches only a
    // server running as the same user.
    std::strcpy(address.sun_path, SignalSocketPath(pid, geteuid()).c_str());
    timeval tv{5, 0};
    // A 5-second receive timeout makes a server that neither answers nor closes give -1 instead of
    // hanging the test.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    int result = -1;
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process; a short send
    // counts as failure and leaves result at -1.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        unsigned char byte = 0;
        // recv gives 1 for an answer byte, 0 when the server closed without one, and -1 on error
        // or timeout.
        result = static_cast<int>(recv(fd, &byte, 1, 0));
        // The byte is stored even when recv gave 0 or -1; it then stays 0.
        if (answer != nullptr) *answer = byte;
    }
    close(fd);
    return result;
}

TEST(SignalSupportTest, CodesMapToRuntimeSignalsBothWays) {
    const struct {
        SignalCode code;
        int runtimeSignal;
    } pairs[] = {{SignalInterrupt, SIGINT}, {SignalIllegalInstruction, SIGILL}, {SignalAbort, SIGABRT},
                 {SignalFloatingPoint, SIGFPE}, {SignalSegmentationViolation, SIGSEGV},
                 {SignalTerminate, SIGTERM}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(pair.runtimeSignal, SignalCodeToRuntimeSignal(pair.code));
        EXPECT_EQ(pair.code, RuntimeSignalToSignalCode(pair.runtimeSignal));
    }
    // SignalKill and the unlisted numbers, including negative ones, have no runtime signal and map
    // to 0.
    for (SignalCode code : std::initializer_list<SignalCode>{0, 1, 3, SignalKill, 8, 10, 12, -1}) EXPECT_EQ(0, SignalCodeToRuntimeSignal(code));
    for (int runtimeSignal : {0, SIGKILL, SIGHUP, SIGUSR1}) EXPECT_EQ(0, RuntimeSignalToSignalCode(runtimeSignal));
    // Raising in-process is refused for SignalKill and for codes without a runtime signal.
    EXPECT_FALSE(RaiseSignalInProcess(SignalKill));
    EXPECT_FALSE(RaiseSignalInProcess(3));
}

TEST(SignalSupportTest, PipeNameCarriesTheProcessId) {
    EXPECT_EQ(u"\\\\.\\pipe\\quor-signal-support-4711", SignalPipeName(4711));
    EXPECT_EQ(u"\\\\.\\pipe\\quor-signal-support-0", SignalPipeName(0));
    // The socket path also carries the uid (1000 here) as a folder, one per user.
    EXPECT_EQ("/tmp/quor-signal-1000/quor-signal-support-4711", SignalSocketPath(4711, 1000));
}

TEST(SignalSupportTest, TargetWithoutSignalThreadIsLeftRunning) {
    ProcessLauncher launcher;
    auto process = launcher.StartProcess(ProcessStartInfo({kChild, "sleep", "20000"}));
    // The helper in "sleep" mode serves no endpoint, so a terminate request cannot be delivered
    // and reports false.
    EXPECT_FALSE(SendSignalToProcess(static_cast<uint32_t>(process->GetId()), SignalTerminate));
    EXPECT_TRUE(process->IsRunning());
    // Kill succeeds here although terminate did not, so it does not go through the endpoint the
    // other codes need.
    EXPECT_TRUE(SendSignalToProcess(static_cast<uint32_t>(process->GetId()), SignalKill));
    EXPECT_TRUE(process->Wait(10000));
    // Kill of an id that names no process.
    EXPECT_FALSE(SendSignalToProcess(0x7ffffff0u, SignalKill));
}

TEST(SignalSupportTest, ServerAnswersCodesAndSurvivesMalformedRequests) {
    ProcessLauncher launcher;
    auto server = StartServer(launcher);
    const uint32_t pid = static_cast<uint32_t>(server->GetId());

    // Codes without a signal are answered 0, and the process runs on.
    for (SignalCode code : {3, 8, 10, 12, 100}) EXPECT_FALSE(SendSignalToProcess(pid, code)) << code;
    // Starts at 0xff so the check below proves that the server wrote a 0 byte.
    unsigned char answer = 0xff;
    // The same code 3 sent by hand as a four-byte request; exactly one answer byte comes back.
    EXPECT_EQ(1, Exchange(pid, std::string("\x03\x00\x00\x00", 4), &answer));
    EXPECT_EQ(0, answer);

    // Too short or too long: no answer, and the next sender is served.
    EXPECT_EQ(0, Exchange(pid, std::string("\x0b\x00", 2)));
    EXPECT_EQ(0, Exchange(pid, std::string("\x0b\x00\x00\x00\x00", 5)));
    EXPECT_TRUE(server->IsRunning());

    // The return value is not checked because the helper's handler exits before it can answer.
    SendSignalToProcess(pid, SignalTerminate);  // the handler exits before answering
    EXPECT_TRUE(server->Wait(10000));
    // 42 is the exit code of the helper's terminate handler, so this proves the handler ran rather
    // than a kill.
    EXPECT_EQ(42, server->GetExitCode());
}

TEST(SignalSupportTest, PeerOfAnotherUserIsNotAnswered) {
    // Only root can switch to another effective user in the child below.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ProcessLauncher launcher;
    auto server = StartServer(launcher);
    const uint32_t pid = static_cast<uint32_t>(server->GetId());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Become another user but keep the right to enter root's folder, so
        // that only the server's own check can refuse the request.
        if (prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP, 0, 0, 0) != 0 || seteuid(65534) != 0) _exit(77);
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Uid 0 is passed because the server runs as root, and its socket lives in root's folder.
        std::strcpy(address.sun_path, SignalSocketPath(pid, 0).c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(78);
        const unsigned char request[4] = {11, 0, 0, 0};
        send(fd, request, 4, MSG_NOSIGNAL);
        unsigned char answer = 0;
        // Closed (or reset) without an answer.
        _exit(recv(fd, &answer, 1, 0) == 1 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    // The server must be killed before skipping, or the helper would outlive the test.
    if (WEXITSTATUS(status) == 77) {
        server->Kill();
        GTEST_SKIP() << "cannot keep capabilities as another user here";
    }
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(server->IsRunning());  // the request was dropped
    EXPECT_TRUE(server->Kill());
    server->Wait(10000);
}

// Counted on the signal thread, read on the test's: an atomic (lock-free, so
// also safe in a real signal handler).
std::atomic<int> g_interrupts{0};
// Every call adds one, so the final count shows how many interrupts arrived.
void CountInterrupt(int) { ++g_interrupts; }

TEST(SignalSupportTest, AnotherProcessSignalsThisOneThroughItsThread) {
    // Registering a handler is what starts the signal thread that the loop below waits for.
    ScopedSignalHandler first(SignalInterrupt, CountInterrupt);
    ScopedSignalHandler second(SignalKill, nullptr);  // installs nothing
    // Polls at most 1000 times 5 ms, about 5 seconds, for the thread to start serving.
    for (int i = 0; i < 1000 && !IsSignalThreadServing(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(IsSignalThreadServing());

    // One thread serves, however many handlers are registered.
    int threads = 0;
    // Each entry of /proc/self/task is one thread of this process; its comm file holds the
    // thread's name cut to 15 bytes, which is why the name ends in a blank.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "Signal Support ") ++threads;
    }
    EXPECT_EQ(1, threads);

    ProcessLauncher launcher;
    // Code 3 has no runtime signal, so the sender exits with 1 and the handler is not called; only
    // the interrupt case counts.
    const std::pair<SignalCode, int> cases[] = {{SignalInterrupt, 0}, {3, 1}};  // code, sender's exit
    for (const auto& c : cases) {
        auto sender = launcher.StartProcess(ProcessStartInfo(std::vector<std::string>{
            kChild, "send", std::to_string(getpid()), std::to_string(c.first)}));
        ASSERT_TRUE(sender->Wait(10000));
        EXPECT_EQ(c.second, sender->GetExitCode()) << c.first;
    }
    // Exactly one interrupt from the two senders shows that the refused code reached no handler.
    EXPECT_EQ(1, g_interrupts.load());
}

TEST(SignalSupportTest, ScopedHandlerRestoresThePreviousOne) {
    struct sigaction original {};
    // A null new action only reads the current SIGFPE disposition without changing it.
    sigaction(SIGFPE, nullptr, &original);
    {
        ScopedSignalHandler handler(SignalFloatingPoint, CountInterrupt);
        // The handler object records what was installed before it, which is what it puts back on
        // destruction.
        EXPECT_EQ(original.sa_handler, handler.GetPreviousHandler());
        struct sigaction current {};
        sigaction(SIGFPE, nullptr, &current);
        EXPECT_EQ(&CountInterrupt, current.sa_handler);
    }
    struct sigaction restored {};
    sigaction(SIGFPE, nullptr, &restored);
    // Leaving the scope restored the disposition read at the start.
    EXPECT_EQ(original.sa_handler, restored.sa_handler);
}

// Thread names are limited to 15 bytes; a cut must not split a multi-byte UTF-8 character.
TEST(SetCurrentThreadNameTest, NamesAreCutTo15Bytes) {
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"RPC Server", "RPC Server"},
        {"Signal Support Thread", "Signal Support "},
        {"12345678901234\xc3\xa4", "12345678901234"},  // never half a character
    };
    for (const auto& c : cases) {
        std::string seen;
        // Each name is set on a new thread so that the test's own thread keeps its name; join
        // makes seen complete before the check.
        std::thread([&] {
            SetCurrentThreadName(c.name);
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            seen = name;
        }).join();
        EXPECT_EQ(c.expected, seen);
    }
}
}  // namespace
