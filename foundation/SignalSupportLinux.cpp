/*
 * Carries signal codes between processes of one user over Unix sequenced-packet sockets. The first
 * ScopedSignalHandler starts, once per process, a detached thread that makes the user's private
 * folder, binds a socket named after this process id and then serves connections one at a time: it
 * checks the peer's user, reads a 4-byte little-endian code, raises the matching signal in itself
 * and sends back one byte. SendSignalToProcess is the other end: it kills directly for SignalKill;
 * otherwise it finds the target's folder by user, checks that the peer is the target and waits for
 * the byte. g_serving, g_threadStarted and g_socketPath are shared between the thread, the
 * registrations and the exit handler.
 */
#include "foundation/SignalSupport.h"

#include "foundation/NumberScan.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Used both to build endpoint names and to recognise them in RemoveStaleEndpoints, where sizeof
// minus one gives its length without the terminating null.
const char kPipePrefix[] = "quor-signal-support-";

// How long a sender waits for the endpoint to take its connection, and for
// the answer (which comes after the target's handler has run).
const int kConnectTimeoutMs = 250;
// raise runs the target's handler in its signal thread before the answer is sent, so a slow
// handler uses up this time.
const int kAnswerTimeoutMs = 5000;
// How long the signal thread waits for a connected sender's code.
const int kRequestTimeoutMs = 1000;

// Set only after the endpoint is bound and listening, and never cleared, since the thread never
// ends once serving.
std::atomic<bool> g_serving{false};
// call_once counts as done once the thread is detached, so if OpenEndpoint fails, later
// registrations never start another thread.
std::once_flag g_threadStarted;
// The endpoint of this process, removed again at exit.
char g_socketPath[sizeof(sockaddr_un::sun_path)] = {};

// For uid 1000 this gives "/tmp/quor-signal-1000".
std::string FolderFor(uint32_t uid) { return "/tmp/quor-signal-" + std::to_string(uid); }

// The folder exists as a real directory of `uid` that nobody else may enter.
bool IsPrivateFolder(const std::string& folder, uint32_t uid) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at the folder name fails S_ISDIR; the 077
    // test rejects 0755 and accepts 0700.
    if (lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

void SetTimeout(int fd, int option, int milliseconds) {
    timeval tv{};
    // For 1500 ms: 1 second and 500000 microseconds.
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating null, which memcpy copies with the size plus
    // one; the memset zeroes the rest.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void RemoveEndpoint() {
    // An empty path means no endpoint was ever bound, so nothing is removed.
    if (g_socketPath[0] != '\0') unlink(g_socketPath);
}

// Removes the endpoints of processes that ended without removing theirs
// (killed, or left through _exit).
void RemoveStaleEndpoints(const std::string& folder) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return;
    const size_t prefixLength = sizeof kPipePrefix - 1;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        // Accepts only the prefix followed by 1 to 9 digits; for example
        // "quor-signal-support-4242" gives pid 4242, and nine digits always fit the integer read.
        if (name.compare(0, prefixLength, kPipePrefix) != 0 || name.size() == prefixLength ||
            name.size() > prefixLength + 9 ||
            name.find_first_not_of("0123456789", prefixLength) != std::string::npos) {
            continue;
        }
        pid_t pid = 0;
        if (!ReadInteger(std::string_view(name).substr(prefixLength), kWholeDigits, pid)) continue;
        // kill with signal 0 only probes: ESRCH means no such process, while EPERM (alive, another
        // user) keeps the endpoint.
        if (kill(pid, 0) != 0 && errno == ESRCH) unlink((folder + "/" + name).c_str());
    }
    closedir(directory);
}

// Opens this process's endpoint; -1 when it cannot be made.
int OpenEndpoint() {
    const uint32_t uid = geteuid();
    const std::string folder = FolderFor(uid);
    // EEXIST is accepted because another process of the user may have made the folder;
    // IsPrivateFolder then decides whether it may be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    // A folder that someone else made, or that others may enter, is not used.
    if (!IsPrivateFolder(folder, uid)) return -1;

    const std::string path = SignalSocketPath(static_cast<uint32_t>(getpid()), uid);
    sockaddr_un address{};
    if (!MakeAddress(path, address)) return -1;
    // Sequenced packets keep message boundaries, so one recv returns one whole request;
    // close-on-exec keeps child processes from inheriting the socket.
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    RemoveStaleEndpoints(folder);
    unlink(path.c_str());  // left behind by an earlier process of this id
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    // Recorded only after bind succeeds, so RemoveEndpoint unlinks only a path this process bound;
    // atexit is registered once because OpenEndpoint runs once per process.
    std::memcpy(g_socketPath, address.sun_path, sizeof g_socketPath);
    std::atexit(RemoveEndpoint);
    return fd;
}

// One exchange with a connected sender.
void Serve(int connection) {
    ucred peer{};
    socklen_t length = sizeof peer;
    // Returning without an answer closes the connection, so the sender reads 0 bytes and reports
    // failure.
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return;
    // Only the same user, or root, may signal this process.
    if (peer.uid != geteuid() && peer.uid != 0) return;

    SetTimeout(connection, SO_RCVTIMEO, kRequestTimeoutMs);
    // Eight bytes so that longer messages show up: a 6-byte message gives 6, and a 12-byte one is
    // cut to 8; both are rejected below.
    unsigned char request[8];
    ssize_t received;
    do {
        received = recv(connection, request, sizeof request, 0);
    } while (received < 0 && errno == EINTR);
    if (received != 4) return;  // a malformed request gets no answer

    // Bytes 0B 00 00 00 give 11, SignalTerminate.
    const uint32_t value = static_cast<uint32_t>(request[0]) | static_cast<uint32_t>(request[1]) << 8 |
                           static_cast<uint32_t>(request[2]) << 16 | static_cast<uint32_t>(request[3]) << 24;
    // SignalKill and unknown codes map to no signal and get answer 0; a signal left at its default
    // action may end the process before any answer is sent.
    const unsigned char answer = RaiseSignalInProcess(static_cast<SignalCode>(value)) ? 1 : 0;
    // MSG_NOSIGNAL keeps a sender that has already hung up from raising SIGPIPE here.
    send(connection, &answer, 1, MSG_NOSIGNAL);
}

void SignalThread() {
    // "Signal Support Thread" is 21 bytes, so the name shown is "Signal Support " with its
    // trailing blank.
    SetCurrentThreadName("Signal Support Thread");
    const int listener = OpenEndpoint();
    // The thread ends here and g_serving stays false, so IsSignalThreadServing reports false.
    if (listener < 0) return;
    g_serving = true;
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // EINTR retries at once; any other error waits 100 ms so the loop does not spin.
            if (errno != EINTR) usleep(100 * 1000);  // e.g. out of descriptors: try again later
            continue;
        }
        Serve(connection);
        close(connection);
    }
}

void StartSignalThread() {
    std::call_once(g_threadStarted, [] { std::thread(SignalThread).detach(); });
}

bool KillProcess(uint32_t processId) {
    // Signalling through the pidfd targets the process that was opened, even if its id is reused
    // in between; a missing process or a refused permission gives false.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
    if (pidfd < 0) return false;
    const bool killed = syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
    close(pidfd);
    return killed;
}
}  // namespace

std::u16string SignalPipeName(uint32_t processId) {
    // For id 1234 the result is \\.\pipe\quor-signal-support-1234; every character is ASCII, so
    // the widening cast keeps it.
    std::u16string name = u"\\\\.\\pipe\\";
    for (const char* c = kPipePrefix; *c != '\0'; ++c) name.push_back(static_cast<char16_t>(*c));
    for (char c : std::to_string(processId)) name.push_back(static_cast<char16_t>(c));
    return name;
}

std::string SignalSocketPath(uint32_t processId, uint32_t uid) {
    // For id 1234 and uid 1000: "/tmp/quor-signal-1000/quor-signal-support-1234".
    return FolderFor(uid) + "/" + kPipePrefix + std::to_string(processId);
}

int SignalCodeToRuntimeSignal(SignalCode code) {
    switch (code) {
    case SignalInterrupt: return SIGINT;
    case SignalIllegalInstruction: return SIGILL;
    case SignalAbort: return SIGABRT;
    case SignalFloatingPoint: return SIGFPE;
    case SignalSegmentationViolation: return SIGSEGV;
    case SignalTerminate: return SIGTERM;
    // SignalKill falls here on purpose of the mapping: it has no signal, so it can be neither
    // raised nor handled, only sent through KillProcess.
    default: return 0;
    }
}

SignalCode RuntimeSignalToSignalCode(int runtimeSignal) {
    switch (runtimeSignal) {
    case SIGINT: return SignalInterrupt;
    case SIGILL: return SignalIllegalInstruction;
    case SIGABRT: return SignalAbort;
    case SIGFPE: return SignalFloatingPoint;
    case SIGSEGV: return SignalSegmentationViolation;
    case SIGTERM: return SignalTerminate;
    default: return 0;
    }
}

bool RaiseSignalInProcess(SignalCode code) {
    const int runtimeSignal = SignalCodeToRuntimeSignal(code);
    // raise is never called for a code without a signal.
    return runtimeSignal != 0 && raise(runtimeSignal) == 0;
}

bool SendSignalToProcess(uint32_t processId, SignalCode code) {
    // The kill path skips the socket, the folder check and the target's signal thread.
    if (code == SignalKill) return KillProcess(processId);

    // Root may signal any user's process; everyone else only their own.
    uint32_t uid = geteuid();
    if (uid == 0) {
        struct stat info {};
        // The owner of /proc/<pid> is the target's user, whose folder holds its endpoint; a
        // process that has ended fails the stat.
        if (stat(("/proc/" + std::to_string(processId)).c_str(), &info) != 0) return false;
        uid = info.st_uid;
    }
    // A folder not owned by that user, or open to others, is not used, so no socket placed there
    // is contacted.
    if (!IsPrivateFolder(FolderFor(uid), uid)) return false;
    sockaddr_un address{};
    if (!MakeAddress(SignalSocketPath(processId, uid), address)) return false;

    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool delivered = false;
    SetTimeout(fd, SO_SNDTIMEO, kConnectTimeoutMs);
    SetTimeout(fd, SO_RCVTIMEO, kAnswerTimeoutMs);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // The endpoint must belong to the target itself.
        ucred peer{};
        socklen_t length = sizeof peer;
        // Only the process with the target id may answer; an endpoint bound by any other process
        // at that path is not sent the code.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
            peer.pid == static_cast<pid_t>(processId)) {
            const uint32_t value = static_cast<uint32_t>(code);
            // SignalTerminate becomes {0x0B, 0, 0, 0}.
            const unsigned char request[4] = {
                static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
            if (send(fd, request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request)) {
                // Two bytes so an answer longer than one byte reads as 2 and counts as failure.
                unsigned char answer[2];
                ssize_t received;
                do {
                    received = recv(fd, answer, sizeof answer, 0);
                } while (received < 0 && errno == EINTR);
                // A closed connection gives 0, a timeout gives -1, and answer 0 means the raise
                // failed; all three count as not delivered.
                delivered = received == 1 && answer[0] != 0;
            }
        }
    }
    close(fd);
    return delivered;
}

ScopedSignalHandler::ScopedSignalHandler(SignalCode code, SignalHandler handler) : code_(code) {
    // The thread starts even for a code without a signal, such as SignalKill, before the code is
    // checked.
    StartSignalThread();
    const int runtimeSignal = SignalCodeToRuntimeSignal(code);
    if (runtimeSignal == 0) return;
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Calls that the signal interrupts are restarted, and the empty mask blocks no other signal
    // while the handler runs.
    action.sa_flags = SA_RESTART;
    if (sigaction(runtimeSignal, &action, &old) == 0) {
        previous_ = old.sa_handler;
        installed_ = true;
    }
}

// Scopes for one signal must end in reverse order of construction; otherwise an older handler
// replaces a newer one that is still live.
ScopedSignalHandler::~ScopedSignalHandler() {
    if (!installed_) return;
    struct sigaction action {};
    action.sa_handler = previous_;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SignalCodeToRuntimeSignal(code_), &action, nullptr);
}

bool IsSignalThreadServing() { return g_serving; }

void SetCurrentThreadName(const std::string& name) {
    // The kernel keeps 15 bytes; a cut never splits a UTF-8 character.
    size_t length = name.size() < 15 ? name.size() : 15;
    // For 14 ASCII bytes followed by "é" (C3 A9), length 15 points at A9, a continuation byte, so
    // the cut moves back to 14 and drops the whole character.
    if (length < name.size()) {
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    }
    pthread_setname_np(pthread_self(), name.substr(0, length).c_str());
}
