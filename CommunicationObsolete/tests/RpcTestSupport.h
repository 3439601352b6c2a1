/*
 * Lets a transport test act as either end of a connection. It builds frames with Frame,
 * RequestFrame and SuccessReply, scrambled when asked, and sends or reads them through a
 * RawConnection from RawConnect or RawListener::Accept. TestService, RecordingFactory and
 * RecordingHandler are handed to the server. The factory makes one service per connection and
 * keeps it with its reverse channel, while the handler records errors, connects and disconnects
 * under a mutex that the test thread waits on. Every blocking wait is bounded, by kWaitMs unless a
 * time is given.
 */
#pragma once
// Helpers of the transport tests: a raw socket peer that knows nothing of our
// framing code, frames built by hand, and a small test service.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcServer.h"
#include "RpcHeader.pb.h"
#include "RpcTestService.pb.h"
#include "foundation/BuiltInKeys.h"

namespace rpctest {

// Default bound in milliseconds for Read, WaitClosed, Accept and RecordingHandler::WaitFor, so a
// hung exchange fails the test after five seconds instead of blocking it.
constexpr int kWaitMs = 5000;

// XOR with the transport key from key byte 0, written out here so that a
// fault shared by both ends of our own code cannot hide.
inline std::string Xor(std::string part) {
    const std::string key = GetRpcScrambleKey();
    // Byte i is XORed with key byte i mod 10, so the pattern repeats every ten bytes; because
    // Frame scrambles each part by itself, every part starts again at key byte 0.
    for (std::size_t i = 0; i < part.size(); ++i) part[i] ^= key[i % 10];
    return part;
}

inline std::string Digits(std::size_t size) {
    char text[4];
    // Zero-padded three-digit decimal, e.g. 42 gives "042"; the four-byte buffer holds the three
    // digits and the terminator.
    std::snprintf(text, sizeof text, "%03zu", size);
    return std::string(text, 3);
}

// digits + header + body, each part scrambled by itself when asked.
inline std::string Frame(const std::string& header, const std::string& body, bool scrambled = false) {
    // The digit prefix counts only the header bytes; the body length travels inside the header as
    // messagesize, which RequestFrame and SuccessReply set.
    if (!scrambled) return Digits(header.size()) + header + body;
    return Xor(Digits(header.size())) + Xor(header) + Xor(body);
}

inline std::string RequestFrame(const std::string& method, const std::string& body, bool scrambled = false) {
    Rpc::RequestHeader header;
    header.mutable_header()->set_methodname(method);
    header.mutable_header()->set_messagesize(static_cast<int>(body.size()));
    // SerializePartialAsString does not check that required fields are set, so the header is
    // encoded with whatever fields were filled in.
    return Frame(header.SerializePartialAsString(), body, scrambled);
}

inline std::string SuccessReply(const std::string& method, const std::string& body, bool scrambled = false) {
    Rpc::ResponseHeader header;
    header.mutable_header()->set_methodname(method);
    header.mutable_header()->set_messagesize(static_cast<int>(body.size()));
    header.set_succeeded(true);
    return Frame(header.SerializePartialAsString(), body, scrambled);
}

inline std::string EchoBody(const std::string& text, int code = 0) {
    RpcTest::EchoRequest request;
    request.set_text(text);
    // Code 0 leaves the field unset, so the encoded body then carries no code at all.
    if (code != 0) request.set_code(code);
    return request.SerializePartialAsString();
}

// One connected socket with bounded blocking operations.
class RawConnection {
public:
    explicit RawConnection(int fd = -1) : fd_(fd) {}
    // The source is left at -1 so that only one object ever closes the descriptor.
    RawConnection(RawConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RawConnection& operator=(RawConnection&& other) noexcept {
        // Closes any descriptor this object already held before it takes over the other one.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    ~RawConnection() { Close(); }

    bool IsOpen() const { return fd_ >= 0; }
    // Closes with a reset: the peer's next write fails.
    void Abort() {
        if (fd_ < 0) return;
        // Linger on with a time of zero makes close send a reset instead of an orderly end.
        const linger off{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
        Close();
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool Write(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE,
            // which would end the test process; a partial send loops for the rest.
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            // Zero or an error stops at once and reports false; bytes already sent stay sent.
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Exactly `count` bytes, or what arrived before the peer closed or the
    // time ran out.
    std::string Read(std::size_t count, int timeoutMs = kWaitMs) {
        std::string data;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (data.size() < count) {
            // Milliseconds left to one shared deadline, so many small arrivals together still end
            // within timeoutMs.
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count());
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) break;
            char buffer[65536];
            // Never asks for more than is still missing, so bytes of a following frame stay in the
            // socket for the next Read.
            const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, count - data.size()), 0);
            // Zero means the peer closed and a negative value an error; either way the partial
            // data is returned, and the caller compares its size with count.
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        return data;
    }

    // True when the peer closes within the time (anything it sends first is
    // dropped).
    bool WaitClosed(int timeoutMs = kWaitMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count());
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) return false;
            char buffer[4096];
            // Received data is dropped and the loop waits again; zero (orderly close) or an error
            // such as a reset counts as closed.
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
        }
    }

    // True when nothing arrives within the time.
    bool Silent(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        // Poll returns 0 only on time-out; arriving data, a close (which also makes the socket
        // readable) or an error all give false.
        return ::poll(&p, 1, timeoutMs) == 0;
    }

private:
    int fd_;
};

inline sockaddr_storage MakeAddress(const std::string& address, unsigned short port, socklen_t* length) {
    sockaddr_storage storage{};
    if (address.find(':') != std::string::npos) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
        *length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
        *length = sizeof(sockaddr_in);
    }
    return storage;
}

inline RawConnection RawConnect(const std::string& address, unsigned short port) {
    socklen_t length;
    sockaddr_storage storage = MakeAddress(address, port, &length);
    const int fd = ::socket(storage.ss_family, SOCK_STREAM, 0);
    // On failure the descriptor is closed before the throw; on success the returned RawConnection
    // owns it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        ::close(fd);
        throw std::runtime_error("raw connect failed");
    }
    return RawConnection(fd);
}

class RawListener {
public:
    explicit RawListener(const std::string& address = "127.0.0.1") {
        socklen_t length;
        // Port 0 lets the system pick a free port; getsockname below reads back which one.
        sockaddr_storage storage = MakeAddress(address, 0, &length);
        fd_ = ::socket(storage.ss_family, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd_, 16) != 0) {
            throw std::runtime_error("raw listen failed");
        }
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length);
        port_ = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                                    : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    }
    ~RawListener() { ::close(fd_); }

    unsigned short Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }

    // An invalid connection when nobody connects in time.
    RawConnection Accept(int timeoutMs = kWaitMs) {
        pollfd p{fd_, POLLIN, 0};
        // On time-out the default RawConnection has fd -1, so IsOpen tells the caller that nobody
        // connected.
        if (::poll(&p, 1, timeoutMs) <= 0) return RawConnection();
        return RawConnection(::accept(fd_, nullptr, nullptr));
    }

private:
    int fd_;
    unsigned short port_ = 0;
};

// The test service: Echo answers with the request's text and blob; Fail
// raises what the request's code names; Ping counts and may fail.
class TestService : public RpcTest::TestService {
public:
    void Ping(google::protobuf::RpcController*, const RpcTest::PingRequest*, RpcTest::PingResponse*,
              google::protobuf::Closure*) override {
        ++pings;
        // The count is raised before the throw, so failed pings are counted too.
        if (failPing) throw std::runtime_error("ping failed");
    }
    void Echo(google::protobuf::RpcController*, const RpcTest::EchoRequest* request, RpcTest::EchoResponse* response,
              google::protobuf::Closure*) override {
        // Runs before the reply is filled in, so a test can block or slow a call here while it
        // watches the server.
        if (onEcho) onEcho();
        response->set_text(request->text());
        if (request->has_blob()) response->set_blob(request->blob());
    }
    void Fail(google::protobuf::RpcController* controller, const RpcTest::EchoRequest* request,
              RpcTest::EchoResponse*, google::protobuf::Closure*) override {
        // Code 1 raises RpcLogicalError with code 42, code 2 a plain std::runtime_error, and any
        // other code only marks the controller failed without throwing; each way the text comes
        // from the request.
        switch (request->code()) {
        case 1:
            throw RpcLogicalError(request->text(), 42);
        case 2:
            throw std::runtime_error(request->text());
        default:
            controller->SetFailed(request->text());
        }
    }

    // Atomic because the server's threads change these while the test thread reads them.
    std::atomic<int> pings{0};
    std::atomic<bool> failPing{false};
    std::function<void()> onEcho;
};

// Records the server's events; waits are bounded.
class RecordingHandler : public RpcServerEventHandler {
public:
    void OnError(const std::string& text) override { Add(errors, text); }
    void OnConnected(const std::string& peer) override { Add(connected, peer); }
    void OnDisconnected(const std::string& peer, const std::string& reason) override {
        // Peer and reason are joined by '|', e.g. peer "p" and reason "r" give "p|r".
        Add(disconnected, peer + "|" + reason);
    }

    // `list` must be one of this object's vectors, because the predicate re-reads it under the
    // mutex each time Add notifies.
    bool WaitFor(const std::vector<std::string>& list, std::size_t count, int timeoutMs = kWaitMs) {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return list.size() >= count; });
    }
    std::vector<std::string> Snapshot(const std::vector<std::string>& list) {
        std::lock_guard<std::mutex> guard(mutex);
        // Copies under the lock, so the test gets a consistent list while events keep arriving.
        return list;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> errors, connected, disconnected;

private:
    void Add(std::vector<std::string>& list, const std::string& text) {
        std::lock_guard<std::mutex> guard(mutex);
        list.push_back(text);
        changed.notify_all();
    }
};

// Makes one service per connection with `make` and remembers them.
class RecordingFactory : public RpcServiceFactory {
public:
    explicit RecordingFactory(std::function<std::shared_ptr<google::protobuf::Service>()> make)
        : make_(std::move(make)) {}

    std::shared_ptr<google::protobuf::Service> CreateService(
        const std::shared_ptr<RpcClientChannel>& reverseChannel) override {
        // Checked before make_ runs, so a refused connection leaves created and channels
        // unchanged.
        if (throwOnCreate) throw std::runtime_error("no service today");
        auto service = make_();
        // created and channels grow together under one lock, so entry i of each belongs to the
        // same connection.
        std::lock_guard<std::mutex> guard(mutex);
        created.push_back(service);
        channels.push_back(reverseChannel);
        return service;
    }
    // Only counts; the released service stays in created.
    void ReleaseService(const std::shared_ptr<google::protobuf::Service>&) override { ++released; }

    std::mutex mutex;
    std::vector<std::shared_ptr<google::protobuf::Service>> created;
    // The reverse channel handed over with each service.
    std::vector<std::shared_ptr<RpcClientChannel>> channels;
    std::atomic<int> released{0};
    std::atomic<bool> throwOnCreate{false};

private:
    std::function<std::shared_ptr<google::protobuf::Service>()> make_;
};

}  // namespace rpctest
