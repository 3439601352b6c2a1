// Calls through our channel and server against a raw TCP exchange of the
// very same bytes on loopback, for a small call, a 1 MiB request, a 1 MiB
// reply and a new connection with its first call (also with 2,000 idle
// loopback sockets open, which must not change its cost). Prints the ratio of
// each pair and fails when one costs more than it is allowed.
//
// Single runs of a loopback exchange swing with the scheduler and with other
// load on the machine, so each benchmark runs several times, the repetitions
// of all of them are interleaved (a burst of load then hits both alike), and
// the fastest repetition of each is compared: load only ever adds time, so
// the fastest run is the one closest to the cost of the code itself.
//
// Where both ends run on different processors, copies on one end overlap
// with the transfer; run it under `taskset -c <one cpu>` to compare the
// processor time of the two instead, which swings far less.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "CommunicationObsolete/AsyncRpcServer.h"
#include "CommunicationObsolete/RpcClientChannel.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "RpcHeader.pb.h"
#include "RpcTestService.pb.h"

namespace {

const int kRepetitions = 7;
const std::size_t kLarge = 1 << 20;
// Each new connection leaves a socket in TIME_WAIT for a minute; a fixed
// count keeps the host's socket tables from filling up during the run.
const int kConnectIterations = 300;
const int kIdleSockets = 2000;
// A new connection costs the same with the idle sockets as without them.
const double kAllowedCrowding = 1.3;
const char kText[] = "round trip";

const std::string& Payload() {
    static const std::string payload(kLarge, 'p');
    return payload;
}

// What one exchange carries.
struct Shape {
    const char* name;
    std::size_t requestBlob;
    std::size_t replyBlob;
    double allowedRatio;
};

const Shape kSmall{"small call", 0, 0, 1.5};
const Shape kLargeRequest{"1 MiB request", kLarge, 0, 1.2};
const Shape kLargeReply{"1 MiB reply", 0, kLarge, 1.2};

RpcTest::EchoRequest RequestOf(const Shape& shape) {
    RpcTest::EchoRequest request;
    request.set_text(kText);
    if (shape.requestBlob != 0) request.set_blob(Payload().substr(0, shape.requestBlob));
    // The size of the blob the reply is to carry.
    if (shape.replyBlob != 0) request.set_code(static_cast<int>(shape.replyBlob));
    return request;
}

RpcTest::EchoResponse ResponseOf(const Shape& shape) {
    RpcTest::EchoResponse response;
    response.set_text(kText);
    if (shape.replyBlob != 0) response.set_blob(Payload().substr(0, shape.replyBlob));
    return response;
}

// Answers with the text, and with a blob of the size the code asks for,
// copied once from memory: the least a service can do to produce a reply.
class EchoService : public RpcTest::TestService {
public:
    void Echo(google::protobuf::RpcController*, const RpcTest::EchoRequest* request, RpcTest::EchoResponse* response,
              google::protobuf::Closure*) override {
        response->set_text(request->text());
        if (request->code() > 0) {
            response->mutable_blob()->assign(Payload().data(), static_cast<std::size_t>(request->code()));
        }
    }
};

class EchoFactory : public RpcServiceFactory {
public:
    std::shared_ptr<google::protobuf::Service> CreateService(const std::shared_ptr<RpcClientChannel>&) override {
        return std::make_shared<EchoService>();
    }
    void ReleaseService(const std::shared_ptr<google::protobuf::Service>&) override {}
};

// The frame of a message, as both ends put it on the wire to 127.0.0.1.
template <typename Header>
std::string FrameOf(Header header, const google::protobuf::Message& body) {
    header.mutable_header()->set_methodname("Echo");
    header.mutable_header()->set_messagesize(static_cast<int>(body.ByteSizeLong()));
    const std::string head = header.SerializePartialAsString();
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03zu", head.size());
    return std::string(digits, 3) + head + body.SerializePartialAsString();
}

bool ReadExactly(int fd, char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::recv(fd, data, count, 0);
        if (n <= 0) return false;
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void NoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in Loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

int Listen(int backlog, unsigned short* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, backlog) != 0) {
        throw std::runtime_error("cannot listen");
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

int ConnectTo(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The raw peer: reads each request's bytes and writes the reply's, on every
// connection it accepts, one connection after the other.
class RawServer {
public:
    RawServer(std::string request, std::string reply)
        : request_(std::move(request)), reply_(std::move(reply)), listener_(Listen(16, &port_)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        ::shutdown(listener_, SHUT_RDWR);  // ends the pending accept
        thread_.join();
        ::close(listener_);
    }
    unsigned short Port() const { return port_; }

private:
    void Serve() {
        std::string buffer(request_.size(), '\0');
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            NoDelay(fd);
            while (ReadExactly(fd, &buffer[0], buffer.size()) && WriteAll(fd, reply_)) {
            }
            ::close(fd);
        }
    }

    std::string request_;
    std::string reply_;
    unsigned short port_ = 0;
    int listener_;
    std::thread thread_;
};

class RpcServerThread {
public:
    RpcServerThread()
        : server_(std::make_shared<AsyncRpcServer>(std::make_shared<EchoFactory>(), "127.0.0.1", "0", false, false,
                                                   nullptr)),
          thread_([this] { server_->Run(); }) {}
    ~RpcServerThread() {
        server_->Stop();
        thread_.join();
    }
    std::string Port() const { return std::to_string(server_->GetPort()); }

private:
    std::shared_ptr<AsyncRpcServer> server_;
    std::thread thread_;
};

// Idle connected loopback sockets (both ends count), closed with a reset so
// that none lingers in TIME_WAIT after the benchmark.
class IdleSockets {
public:
    explicit IdleSockets(int count) {
        unsigned short port = 0;
        const int listener = Listen(count, &port);
        for (int i = 0; i < count / 2; ++i) {
            const int client = ConnectTo(port);
            const int server = client < 0 ? -1 : ::accept(listener, nullptr, nullptr);
            if (server < 0) throw std::runtime_error("cannot open the idle sockets");
            fds_.push_back(client);
            fds_.push_back(server);
        }
        ::close(listener);
    }
    ~IdleSockets() {
        const linger reset{1, 0};
        for (int fd : fds_) {
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
        }
    }

private:
    std::vector<int> fds_;
};

void RpcCall(benchmark::State& state, const Shape& shape) {
    RpcServerThread server;
    RpcClientChannel channel("127.0.0.1", server.Port(), false);
    RpcTest::TestService_Stub stub(&channel);
    const RpcTest::EchoRequest request = RequestOf(shape);
    RpcTest::EchoResponse response;
    for (auto _ : state) {
        stub.Echo(nullptr, &request, &response, nullptr);
        benchmark::DoNotOptimize(response);
    }
}

void RawCall(benchmark::State& state, const Shape& shape) {
    const std::string requestBytes = FrameOf(Rpc::RequestHeader(), RequestOf(shape));
    Rpc::ResponseHeader replyHeader;
    replyHeader.set_succeeded(true);
    const std::string replyBytes = FrameOf(replyHeader, ResponseOf(shape));
    RawServer server(requestBytes, replyBytes);
    const int fd = ConnectTo(server.Port());
    NoDelay(fd);
    std::string buffer(replyBytes.size(), '\0');
    for (auto _ : state) {
        if (!WriteAll(fd, requestBytes) || !ReadExactly(fd, &buffer[0], buffer.size())) {
            state.SkipWithError("raw exchange failed");
            break;
        }
    }
    ::close(fd);
}

// A new channel connects, makes its first (small) call and closes.
void RpcConnect(benchmark::State& state, int idleSockets) {
    IdleSockets idle(idleSockets);
    RpcServerThread server;
    const std::string port = server.Port();
    const RpcTest::EchoRequest request = RequestOf(kSmall);
    RpcTest::EchoResponse response;
    for (auto _ : state) {
        RpcClientChannel channel("127.0.0.1", port, false);
        RpcTest::TestService_Stub stub(&channel);
        stub.Echo(nullptr, &request, &response, nullptr);
        benchmark::DoNotOptimize(response);
    }
}

void RawConnect(benchmark::State& state, int idleSockets) {
    IdleSockets idle(idleSockets);
    const std::string requestBytes = FrameOf(Rpc::RequestHeader(), RequestOf(kSmall));
    Rpc::ResponseHeader replyHeader;
    replyHeader.set_succeeded(true);
    const std::string replyBytes = FrameOf(replyHeader, ResponseOf(kSmall));
    RawServer server(requestBytes, replyBytes);
    std::string buffer(replyBytes.size(), '\0');
    for (auto _ : state) {
        const int fd = ConnectTo(server.Port());
        if (fd >= 0) NoDelay(fd);
        const bool done = fd >= 0 && WriteAll(fd, requestBytes) && ReadExactly(fd, &buffer[0], buffer.size());
        if (fd >= 0) ::close(fd);
        if (!done) {
            state.SkipWithError("raw connect failed");
            break;
        }
    }
}

// One pair of benchmarks: ours and the raw exchange.
struct Pair {
    std::string name;
    double allowedRatio;
};

std::vector<Pair> RegisterAll() {
    std::vector<Pair> pairs;
    for (const Shape* shape : {&kSmall, &kLargeRequest, &kLargeReply}) {
        const std::string name = shape->name;
        benchmark::RegisterBenchmark(("rpc/" + name).c_str(), RpcCall, *shape)
            ->UseRealTime()
            ->MinTime(0.3)
            ->Repetitions(kRepetitions);
        benchmark::RegisterBenchmark(("raw/" + name).c_str(), RawCall, *shape)
            ->UseRealTime()
            ->MinTime(0.3)
            ->Repetitions(kRepetitions);
        pairs.push_back({name, shape->allowedRatio});
    }
    for (int idle : {0, kIdleSockets}) {
        const std::string name =
            idle == 0 ? "connect + first call" : "connect + first call, " + std::to_string(idle) + " idle sockets";
        benchmark::RegisterBenchmark(("rpc/" + name).c_str(), RpcConnect, idle)
            ->UseRealTime()
            ->Iterations(kConnectIterations)
            ->Repetitions(kRepetitions);
        benchmark::RegisterBenchmark(("raw/" + name).c_str(), RawConnect, idle)
            ->UseRealTime()
            ->Iterations(kConnectIterations)
            ->Repetitions(kRepetitions);
        pairs.push_back({name, 2.0});
    }
    return pairs;
}

// Prints as usual and keeps each benchmark's fastest time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const double time = run.GetAdjustedRealTime();
                const auto known = times.find(run.run_name.function_name);
                if (known == times.end() || time < known->second) times[run.run_name.function_name] = time;
            }
        }
    }
    double Best(const std::string& name) const {
        const auto found = times.find(name);
        return found == times.end() ? 0 : found->second;
    }
    std::map<std::string, double> times;
};

// Both ends of every idle socket take a descriptor.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(kIdleSockets) + 1024;
    if (limit.rlim_cur >= wanted) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
    RaiseDescriptorLimit();
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);  // options given later win
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    const std::vector<Pair> pairs = RegisterAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool withinLimits = true;
    for (const Pair& pair : pairs) {
        const double ours = reporter.Best("rpc/" + pair.name);
        const double raw = reporter.Best("raw/" + pair.name);
        if (ours <= 0 || raw <= 0) continue;  // filtered out
        const double ratio = ours / raw;
        std::printf("%-45s rpc %10.1f us  raw %10.1f us  ratio %.2f (allowed: %.2f)\n", pair.name.c_str(),
                    ours / 1000, raw / 1000, ratio, pair.allowedRatio);
        if (ratio > pair.allowedRatio) withinLimits = false;
    }
    const double connect = reporter.Best("rpc/" + pairs[3].name);
    const double crowded = reporter.Best("rpc/" + pairs[4].name);
    if (connect > 0 && crowded > 0) {
        std::printf("rpc connect with / without %d idle sockets: %.2f (allowed: %.2f)\n", kIdleSockets,
                    crowded / connect, kAllowedCrowding);
        if (crowded / connect > kAllowedCrowding) withinLimits = false;
    }
    return withinLimits ? 0 : 1;
}
