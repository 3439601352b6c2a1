#include "CommunicationObsolete/RpcClientChannel.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

#include <boost/asio/post.hpp>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "CommunicationObsolete/RpcConnectionTable.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "CommunicationObsolete/RpcListenerOwners.h"
#include "CommunicationObsolete/RpcOutgoingFrame.h"
#include "CommunicationObsolete/RpcResponseReader.h"
#include "CommunicationObsolete/RpcSocketOptions.h"
#include "RpcHeader.pb.h"

namespace {

// How long a reverse channel waits for the server's thread to cancel its
// pending read before it cancels from the calling thread.
const std::chrono::seconds kCancelWait(5);
const std::chrono::milliseconds kCancelPoll(10);

// Stand-alone channels make only blocking calls, for which no thread needs
// to run their event loop: they all share one, made on first use and kept
// until the process ends, so that a new channel does not set up and tear
// down an event queue of its own (three descriptors and their calls).
std::shared_ptr<boost::asio::io_context> SharedEventLoop() {
    static const auto* const shared =
        new std::shared_ptr<boost::asio::io_context>(std::make_shared<boost::asio::io_context>());
    return *shared;
}

}  // namespace

// Blocking reads of the channel's socket. Small parts come out of a
// read-ahead buffer, so that the digits, the header and a small body of a
// reply take one system call; large parts are read straight into place.
class RpcClientChannel::SocketSource : public RpcByteSource {
public:
    explicit SocketSource(RpcClientChannel& channel) : channel_(channel) {}

    std::size_t ReceiveSome(char* data, std::size_t count) override {
        std::vector<char>& ahead = channel_.readAhead_;
        std::size_t& begin = channel_.readAheadBegin_;
        std::size_t& end = channel_.readAheadEnd_;
        if (begin == end) {
            if (count >= kRpcReadAhead) return channel_.ReadSome(data, count);
            ahead.resize(kRpcReadAhead);
            begin = 0;
            end = channel_.ReadSome(ahead.data(), ahead.size());
        }
        const std::size_t take = std::min(count, end - begin);
        std::copy(ahead.data() + begin, ahead.data() + begin + take, data);
        begin += take;
        return take;
    }

private:
    RpcClientChannel& channel_;
};

RpcClientChannel::RpcClientChannel(const std::string& host, const std::string& port, bool keepalive,
                                   const RpcChannelOptions& options)
    : sharedEventLoop_(SharedEventLoop()),
      socket_(std::make_shared<Socket>(*sharedEventLoop_)),
      host_(host),
      port_(port),
      keepalive_(keepalive),
      options_(options) {}

RpcClientChannel::RpcClientChannel(std::shared_ptr<Socket> acceptedSocket)
    : socket_(std::move(acceptedSocket)), cancelPending_(true), keepalive_(false) {
    encryptionType_ = EncryptionTypeFor(socket_->remote_endpoint().address());
}

RpcClientChannel::RpcClientChannel(const std::string& host, const std::string& port,
                                   std::shared_ptr<RpcConnectionTable> owner, bool keepalive,
                                   const RpcChannelOptions& options)
    : owner_(std::move(owner)),
      socket_(std::make_shared<Socket>(owner_->GetEventLoop())),
      host_(host),
      port_(port),
      keepalive_(keepalive),
      options_(options) {}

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
        // With a reply deadline every transfer waits through poll, bounded;
        // without one the socket blocks as usual.
        if (options_.replyTimeout.count() > 0) socket_->non_blocking(true);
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
    // runs the server's event loop, the cancel is handed to it, and the call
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
            // No thread runs the event loop (the server stopped): nothing
            // else touches the socket now.
            cancel();
            return;
        }
    }
}

void RpcClientChannel::AwaitSocket(SocketWait what) {
    if (WaitForSocket(*socket_, what, deadline_)) return;
    ThrowRpcTransportError(MessageStream::Create() << "No complete reply to '" << *method_ << "' within "
                                                   << options_.replyTimeout.count() << " ms.");
}

std::size_t RpcClientChannel::ReadSome(char* data, std::size_t count) {
    for (;;) {
        boost::system::error_code error;
        const std::size_t got = socket_->read_some(boost::asio::buffer(data, count), error);
        if (error == boost::asio::error::would_block) {
            AwaitSocket(SocketWait::kRead);
            continue;
        }
        CheckTransportError("read failed", error);
        return got;
    }
}

void RpcClientChannel::Send(const RpcOutgoingFrame& frame) {
    const std::size_t total = frame.Size();
    std::size_t sent = 0;
    while (sent < total) {
        boost::system::error_code error;
        const std::size_t written =
            sent == 0 ? socket_->write_some(frame.Buffers(), error) : socket_->write_some(frame.BuffersFrom(sent), error);
        sent += written;
        if (error == boost::asio::error::would_block) {
            AwaitSocket(SocketWait::kWrite);
            continue;
        }
        CheckTransportError("write failed", error);
        if (written == 0) {
            ThrowRpcTransportError(MessageStream::Create()
                                   << "Written less (" << sent << ") than requested (" << total << ").");
        }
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

    method_ = &method->name();
    deadline_ = options_.replyTimeout.count() > 0 ? std::chrono::steady_clock::now() + options_.replyTimeout
                                                  : std::chrono::steady_clock::time_point::max();
    SocketSource source(*this);
    RpcResponseReader reader(source, encryptionType_, options_.maxBodySize);
    try {
        // A deadline is kept by waiting through poll, which needs a
        // non-blocking socket; a connection made without one blocks.
        if (options_.replyTimeout.count() > 0 && !socket_->non_blocking()) socket_->non_blocking(true);
        Rpc::RequestHeader header;
        header.mutable_header()->set_methodname(method->name());
        const int bodySize = BodySizeOf(*request);
        header.mutable_header()->set_messagesize(bodySize);
        // Digits, header and body in one gathered write: the peer sees the
        // same bytes, a small request is not held back by the network stack,
        // and the body is not copied again.
        RpcOutgoingFrame frame;
        frame.Build(header, request, static_cast<std::size_t>(bodySize), encryptionType_);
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

void RpcClientChannel::SetReplyTimeout(std::chrono::milliseconds replyTimeout) {
    options_.replyTimeout = replyTimeout;
}

std::shared_ptr<google::protobuf::Service> RpcClientChannel::HandOverToServer() {
    if (!owner_) {
        ThrowRpcInternalError(MessageStream::Create()
                              << "Only a channel bound to a server can hand its connection over.");
    }
    if (!socket_->is_open()) ThrowRpcTransportError(MessageStream::Create() << "No connection to hand over.");
    std::shared_ptr<google::protobuf::Service> service = owner_->AddConnection(socket_);
    socket_ = std::make_shared<Socket>(owner_->GetEventLoop());
    readAheadBegin_ = readAheadEnd_ = 0;
    return service;
}
