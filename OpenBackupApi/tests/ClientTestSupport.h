#pragma once
// Test support of the client tests: an in-process backup service on our own
// AsyncRpcServer at 127.0.0.1 that records every call and answers from a
// script, a listener that drops every connection, for transport faults, and
// the scripted outcomes of the doubles that stand in for a stub or channel.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CommunicationObsolete/AsyncRpcServer.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "Services.pb.h"

namespace clienttest {

// What one attempt of a scripted call does: return (it succeeds) or throw
// the failure of the transport or of the service.
using Outcome = std::function<void()>;

inline Outcome TransportFailure(const std::string& text = "Cannot connect to 127.0.0.1") {
    return [text] { throw RpcTransportError(text); };
}
inline Outcome ServiceError(int code, const std::string& text = "refused") {
    return [code, text] { throw RpcLogicalError(text, code); };
}

// Takes the front outcome of `script` and plays it; an exhausted script
// succeeds.
inline void PlayNext(std::deque<Outcome>& script) {
    if (script.empty()) return;
    const Outcome next = script.front();
    script.pop_front();
    next();
}

// A copy of `message` as it is now, field presence included.
inline std::shared_ptr<google::protobuf::Message> CopyOf(const google::protobuf::Message& message) {
    std::shared_ptr<google::protobuf::Message> copy(message.New());
    copy->CopyFrom(message);
    return copy;
}

// A message with a `pairs` field (a settings reply, a save request) holding
// these key-value pairs, in this order.
template <class Message>
Message WithPairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    Message message;
    for (const auto& pair : pairs) {
        BackupData::KeyValuePair* added = message.add_pairs();
        added->set_key(pair.first);
        added->set_value(pair.second);
    }
    return message;
}

// One call the service received: the method's name and a copy of the request
// as it arrived (field presence included).
struct ReceivedCall {
    std::string method;
    std::shared_ptr<google::protobuf::Message> request;

    // The call of `method` with a copy of `request` as it is now.
    static ReceivedCall Of(const google::protobuf::MethodDescriptor* method,
                           const google::protobuf::Message& request) {
        return {method->name(), CopyOf(request)};
    }

    template <class T>
    const T& As() const {
        return dynamic_cast<const T&>(*request);
    }
};

// Answers every method: a fault scripted for the method first (a service
// error with a code and a text, for a number of calls), else the canned
// reply set for it, else an empty reply.
class ScriptedService : public BackupServices::CommunicationService {
public:
    void CallMethod(const google::protobuf::MethodDescriptor* method, google::protobuf::RpcController*,
                    const google::protobuf::Message* request, google::protobuf::Message* response,
                    google::protobuf::Closure* done) override {
        std::unique_lock<std::mutex> lock(mutex_);
        calls_.push_back(ReceivedCall::Of(method, *request));
        auto fault = faults_.find(method->name());
        if (fault != faults_.end() && !fault->second.empty()) {
            Fault& next = fault->second.front();
            const int code = next.code;
            const std::string text = next.text;
            if (next.times > 0 && --next.times == 0) fault->second.pop_front();
            throw RpcLogicalError(text, code);
        }
        auto reply = replies_.find(method->name());
        if (reply != replies_.end()) response->CopyFrom(*reply->second);
        lock.unlock();
        if (done != nullptr) done->Run();
    }

    // The next `times` calls of `method` fail with `code` (times 0: every
    // call from now on).
    void Fail(const std::string& method, int code, int times = 1, const std::string& text = "refused") {
        std::lock_guard<std::mutex> lock(mutex_);
        faults_[method].push_back({code, times, text});
    }
    void Reply(const std::string& method, const google::protobuf::Message& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[method] = CopyOf(reply);
    }

    std::vector<ReceivedCall> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::vector<std::string> Methods() const {
        std::vector<std::string> names;
        for (const ReceivedCall& call : Calls()) names.push_back(call.method);
        return names;
    }

private:
    struct Fault {
        int code;
        int times;
        std::string text;
    };
    mutable std::mutex mutex_;
    std::vector<ReceivedCall> calls_;
    std::map<std::string, std::deque<Fault>> faults_;
    std::map<std::string, std::shared_ptr<google::protobuf::Message>> replies_;
};

// The scripted service behind a server on 127.0.0.1, run on its own thread
// while the object lives. Every connection is served by the same service.
class InProcessServer {
public:
    InProcessServer()
        : service_(std::make_shared<ScriptedService>()), events_(std::make_shared<Events>()) {
        server_ = std::make_shared<AsyncRpcServer>(std::make_shared<Factory>(service_), "127.0.0.1", "0", false,
                                                   false, events_);
        done_ = std::async(std::launch::async, [this] { server_->Run(); });
    }
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;
    ~InProcessServer() {
        server_->Stop();
        done_.wait();
    }

    ScriptedService& Service() { return *service_; }
    std::string Endpoint() const { return "TCP:127.0.0.1:" + std::to_string(server_->GetPort()); }
    int Connections() const { return events_->connections.load(); }

private:
    class Factory : public RpcServiceFactory {
    public:
        explicit Factory(std::shared_ptr<ScriptedService> service) : service_(std::move(service)) {}
        std::shared_ptr<google::protobuf::Service> CreateService(const std::shared_ptr<RpcClientChannel>&) override {
            return service_;
        }
        void ReleaseService(const std::shared_ptr<google::protobuf::Service>&) override {}

    private:
        std::shared_ptr<ScriptedService> service_;
    };
    class Events : public RpcServerEventHandler {
    public:
        void OnError(const std::string&) override {}
        void OnConnected(const std::string&) override { ++connections; }
        void OnDisconnected(const std::string&, const std::string&) override {}
        std::atomic<int> connections{0};
    };

    std::shared_ptr<ScriptedService> service_;
    std::shared_ptr<Events> events_;
    std::shared_ptr<AsyncRpcServer> server_;
    std::future<void> done_;
};

// A listening TCP socket on 127.0.0.1 at a free port, which goes into
// `port`; std::runtime_error when it cannot be made.
inline int OpenLoopbackListener(unsigned short& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("listener set-up failed");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A listener on 127.0.0.1 that accepts every connection, reads what arrives
// for a moment, writes `partialReply` (possibly nothing) and closes: each
// call made to it ends in a transport failure. Counts the connections.
class DroppingListener {
public:
    explicit DroppingListener(std::string partialReply = std::string()) : partialReply_(std::move(partialReply)) {
        fd_ = OpenLoopbackListener(port_);
        thread_ = std::thread([this] { Serve(); });
    }
    DroppingListener(const DroppingListener&) = delete;
    DroppingListener& operator=(const DroppingListener&) = delete;
    ~DroppingListener() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    std::string Endpoint() const { return "TCP:127.0.0.1:" + std::to_string(port_); }
    int Accepted() const { return accepted_.load(); }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int connection = ::accept(fd_, nullptr, nullptr);
            if (connection < 0) continue;
            ++accepted_;
            // Take the request (bounded wait), then answer with the partial
            // reply and close.
            pollfd c{connection, POLLIN, 0};
            if (::poll(&c, 1, 1000) > 0) {
                char buffer[4096];
                (void)::recv(connection, buffer, sizeof buffer, 0);
            }
            if (!partialReply_.empty()) {
                (void)::send(connection, partialReply_.data(), partialReply_.size(), MSG_NOSIGNAL);
            }
            ::close(connection);
        }
    }

    std::string partialReply_;
    int fd_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace clienttest
