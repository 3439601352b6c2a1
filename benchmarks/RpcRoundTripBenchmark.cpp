// One call round trip through our channel and server, against a raw TCP
// ping-pong of the very same bytes on loopback. Prints the ratio of the two
// and fails when the call costs more than 1.5 times the raw exchange.
//
// Single runs of a loopback exchange swing with the scheduler and with other
// load on the machine, so each benchmark runs several times, the repetitions
// of the two are interleaved (a burst of load then hits both alike), and the
// fastest repetition of each is compared: load only ever adds time, so the
// fastest run is the one closest to the cost of the code itself.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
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

const double kAllowedRatio = 1.5;
const int kRepetitions = 7;
const char kText[] = "round trip";

class EchoService : public RpcTest::TestService {
public:
    void Echo(google::protobuf::RpcController*, const RpcTest::EchoRequest* request, RpcTest::EchoResponse* response,
              google::protobuf::Closure*) override {
        response->set_text(request->text());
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
    std::string frame;
    AppendFrame(&frame, header, &body, body.ByteSizeLong(), kRpcPlain);
    return frame;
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

void BM_RpcCall(benchmark::State& state) {
    auto server = std::make_shared<AsyncRpcServer>(std::make_shared<EchoFactory>(), "127.0.0.1", "0", false, false,
                                                   nullptr);
    std::thread serving([&] { server->Run(); });
    {
        RpcClientChannel channel("127.0.0.1", std::to_string(server->GetPort()), false);
        RpcTest::TestService_Stub stub(&channel);
        RpcTest::EchoRequest request;
        request.set_text(kText);
        RpcTest::EchoResponse response;
        for (auto _ : state) {
            stub.Echo(nullptr, &request, &response, nullptr);
            benchmark::DoNotOptimize(response);
        }
    }
    server->Stop();
    serving.join();
}
BENCHMARK(BM_RpcCall)->UseRealTime()->MinTime(0.3)->Repetitions(kRepetitions);

void BM_RawPingPong(benchmark::State& state) {
    RpcTest::EchoRequest request;
    request.set_text(kText);
    RpcTest::EchoResponse response;
    response.set_text(kText);
    Rpc::ResponseHeader replyHeader;
    replyHeader.set_succeeded(true);
    const std::string requestBytes = FrameOf(Rpc::RequestHeader(), request);
    const std::string replyBytes = FrameOf(replyHeader, response);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    std::thread peer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        NoDelay(fd);
        std::string buffer(requestBytes.size(), '\0');
        while (ReadExactly(fd, &buffer[0], buffer.size()) && WriteAll(fd, replyBytes)) {
        }
        ::close(fd);
    });

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
    NoDelay(fd);
    std::string buffer(replyBytes.size(), '\0');
    for (auto _ : state) {
        if (!WriteAll(fd, requestBytes) || !ReadExactly(fd, &buffer[0], buffer.size())) {
            state.SkipWithError("raw exchange failed");
            break;
        }
    }
    ::close(fd);
    peer.join();
    ::close(listener);
}
BENCHMARK(BM_RawPingPong)->UseRealTime()->MinTime(0.3)->Repetitions(kRepetitions);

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
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);  // options given later win
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto call = reporter.times.find("BM_RpcCall");
    const auto raw = reporter.times.find("BM_RawPingPong");
    if (call == reporter.times.end() || raw == reporter.times.end() || raw->second <= 0) return 0;
    const double ratio = call->second / raw->second;
    std::printf("RPC call / raw ping-pong: %.2f (allowed: %.2f)\n", ratio, kAllowedRatio);
    return ratio <= kAllowedRatio ? 0 : 1;
}
