#include "CommunicationObsolete/RpcClientChannel.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "CommunicationObsolete/RpcConnectionTable.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "CommunicationObsolete/RpcResponseReader.h"
#include "CommunicationObsolete/RpcSocketOptions.h"
#include "RpcHeader.pb.h"

namespace {

// How long a reverse channel waits for the server's thread to cancel its
// pending read before it cancels from the calling thread.
const std::chrono::seconds kCancelWait(5);
const std::chrono::milliseconds kCancelPoll(10);

}  // namespace

// Blocking reads of the channel's socket. Small parts come out of a
// read-ahead buffer, so that the digits, the header and a small body of a
// reply take one system call; large parts are read straight into place.
class RpcClientChannel::SocketSource : public RpcByteSource {
public:
    explicit SocketSource(RpcClientChannel& channel) : channel_(channel) {}

    void Receive(char* data, std::size_t count) override {
        std::vector<char>& ahead = channel_.readAhead_;
        std::size_t& begin = channel_.readAheadBegin_;
        std::size_t& end = channel_.readAheadEnd_;
        std::size_t received = 0;
        while (received < count) {
            if (begin < end) {
                const std::size_t take = std::min(count - received, end - begin);
                std::copy(ahead.data() + begin, ahead.data() + begin + take, data + received);
                begin += take;
                received += take;
                continue;
            }
            boost::system::error_code error;
            if (count - received >= kRpcReadAhead) {
                const std::size_t piece = std::min(count - received, kRpcTransferPiece);
                const std::size_t got =
                    boost::asio::read(*channel_.socket_, boost::asio::buffer(data + received, piece), error);
                received += got;
                CheckTransportError("read failed", error);
                if (got < piece) break;
                continue;
            }
            ahead.resize(kRpcReadAhead);
            const std::size_t got = channel_.socket_->read_some(boost::asio::buffer(ahead), error);
            CheckTransportError("read failed", error);
            begin = 0;
            end = got;
        }
        if (received < count) {
            ThrowRpcTransportError(MessageStream::Create() << "Received less (" << received
                                                           << ") than requested (" << count << ")");
        }
    }

private:
    RpcClientChannel& channel_;
};

RpcClientChannel::RpcClientChannel(const std::string& host, const std::string& port, bool keepalive)
    : ioService_(std::make_shared<boost::asio::io_context>()),
      socket_(std::make_shared<Socket>(*ioService_)),
      host_(host),
      port_(port),
      keepalive_(keepalive) {}

RpcClientChannel::RpcClientChannel(std::shared_ptr<Socket> acceptedSocket)
    : socket_(std::move(acceptedSocket)), cancelPending_(true), keepalive_(false) {
    encryptionType_ = EncryptionTypeFor(socket_->remote_endpoint().address());
}

RpcClientChannel::RpcClientChannel(const std::string& host, const std::string& port,
                                   std::shared_ptr<RpcConnectionTable> owner, bool keepalive)
    : owner_(std::move(owner)),
      socket_(std::make_shared<Socket>(owner_->GetIoService())),
      host_(host),
      port_(port),
      keepalive_(keepalive) {}

RpcClientChannel::~RpcClientChannel() = default;

bool RpcClientChannel::IsConnected() const { return socket_->is_open(); }

void RpcClientChannel::Close() {
    boost::system::error_code ignored;
    socket_->close(ignored);
    // Whatever was read ahead belonged to the old connection.
    readAheadBegin_ = readAheadEnd_ = 0;
}

void RpcClientChannel::Connect() {
    if (socket_->is_open()) return;
    boost::asio::ip::tcp::resolver resolver(socket_->get_executor());
    boost::system::error_code error;
    const auto endpoints = resolver.resolve(host_, port_, error);
    CheckTransportError("Cannot resolve server address", error);
    ConnectTo(endpoints);
    TakeOnConnection();
}

void RpcClientChannel::ConnectTo(const boost::asio::ip::tcp::resolver::results_type& endpoints) {
    for (const auto& entry : endpoints) {
        boost::system::error_code error;
        socket_->open(entry.endpoint().protocol(), error);
        if (error) continue;
        socket_->connect(entry.endpoint(), error);
        if (!error) return;
        Close();
    }
    ThrowRpcTransportError(MessageStream::Create() << "Cannot connect to " << host_);
}

void RpcClientChannel::TakeOnConnection() {
    try {
        const boost::asio::ip::tcp::endpoint peer = socket_->remote_endpoint();
        CheckLoopbackListener(peer);
        EnableNoDelay(*socket_);
        // Decided anew for every connection: a host may resolve differently
        // the next time.
        encryptionType_ = EncryptionTypeFor(peer.address());
        if (encryptionType_ != kRpcPlain) EnableKeepalive(*socket_, keepalive_);
    } catch (const RpcException&) {
        Close();
        throw;
    } catch (const boost::system::system_error& e) {
        Close();
        ThrowRpcTransportError(MessageStream::Create()
                               << "Cannot set up the connection to " << host_ << ": " << e.code().message());
    }
}

void RpcClientChannel::CancelPendingOperations() {
    const std::shared_ptr<Socket> socket = socket_;
    auto cancel = [socket] {
        boost::system::error_code ignored;
        socket->cancel(ignored);
    };
    const auto executor = socket->get_executor();
    const auto* ioExecutor = executor.target<boost::asio::io_context::executor_type>();
    if (ioExecutor != nullptr && ioExecutor->running_in_this_thread()) {
        cancel();
        return;
    }
    // A socket is not safe to touch from two threads: when another thread
    // runs the server's I/O service, the cancel is handed to it, and the call
    // waits until it has run.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> cancelled = done->get_future();
    boost::asio::post(executor, [cancel, done] {
        cancel();
        done->set_value();
    });
    const boost::asio::io_context* context = ioExecutor != nullptr ? &ioExecutor->context() : nullptr;
    const auto deadline = std::chrono::steady_clock::now() + kCancelWait;
    while (cancelled.wait_for(kCancelPoll) != std::future_status::ready) {
        if ((context != nullptr && context->stopped()) || std::chrono::steady_clock::now() >= deadline) {
            // No thread runs the I/O service (the server stopped): nothing
            // else touches the socket now.
            cancel();
            return;
        }
    }
}

void RpcClientChannel::Send(const std::string& frame) {
    boost::system::error_code error;
    const std::size_t sent = boost::asio::write(*socket_, boost::asio::buffer(frame), error);
    CheckTransportError("write failed", error);
    if (sent < frame.size()) {
        ThrowRpcTransportError(MessageStream::Create()
                               << "Written less (" << sent << ") than requested (" << frame.size() << ").");
    }
}

void RpcClientChannel::CallMethod(const google::protobuf::MethodDescriptor* method,
                                  google::protobuf::RpcController*, const google::protobuf::Message* request,
                                  google::protobuf::Message* response, google::protobuf::Closure*) {
    Connect();
    if (cancelPending_) {
        CancelPendingOperations();
        cancelPending_ = false;
    }

    SocketSource source(*this);
    RpcResponseReader reader(source, encryptionType_);
    try {
        Rpc::RequestHeader header;
        header.mutable_header()->set_methodname(method->name());
        const int bodySize = BodySizeOf(*request);
        header.mutable_header()->set_messagesize(bodySize);
        // Digits, header and body in one write: the peer sees the same
        // bytes, and a small request is not held back by the network stack.
        std::string frame;
        AppendFrame(&frame, header, request, static_cast<std::size_t>(bodySize), encryptionType_);
        Send(frame);
        if (method->name() == kRpcPingMethod) return;
        reader.ReadResponse(response);
    } catch (const RpcTransportError&) {
        Close();
        throw;
    } catch (const RpcException&) {
        if (!reader.InSync()) Close();
        throw;
    } catch (const boost::system::system_error& e) {
        Close();
        throw RpcTransportError(e.code().message());
    } catch (const std::exception& e) {
        if (!reader.InSync()) Close();
        throw RpcProtocolError(e.what());
    }
}

std::shared_ptr<google::protobuf::Service> RpcClientChannel::HandOverToServer() {
    if (!owner_) {
        ThrowRpcInternalError(MessageStream::Create()
                              << "Only a channel bound to a server can hand its connection over.");
    }
    if (!socket_->is_open()) ThrowRpcTransportError(MessageStream::Create() << "No connection to hand over.");
    std::shared_ptr<google::protobuf::Service> service = owner_->AddConnection(socket_);
    socket_ = std::make_shared<Socket>(owner_->GetIoService());
    readAheadBegin_ = readAheadEnd_ = 0;
    return service;
}
