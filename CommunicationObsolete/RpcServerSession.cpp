#include "CommunicationObsolete/RpcServerSession.h"

#include <algorithm>
#include <ctime>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "CommunicationObsolete/RpcConnectionTable.h"
#include "CommunicationObsolete/RpcCallController.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "RpcHeader.pb.h"
#include "foundation/Logger.h"

namespace {

// A service's own error text keeps at most this many bytes.
const std::size_t kLogicalErrorTextLimit = 899;
// Method names of real services are far shorter.
const std::size_t kEchoedNameLimit = 255;

// Cuts `text` so that the header shrinks by at least `excess` bytes.
void CutBy(std::string* text, std::size_t excess) {
    *text = CutUtf8(*text, text->size() > excess ? text->size() - excess : 0);
}

// The reply header must fit in three size digits. An echoed method name that
// is longer than any real one gives way first (the client does not read it),
// then the error text, then the rest of the name.
void FitReplyHeader(Rpc::ResponseHeader* reply) {
    std::size_t size = reply->ByteSizeLong();
    std::string* name = reply->mutable_header()->mutable_methodname();
    if (size > kRpcMaxHeaderSize && name->size() > kEchoedNameLimit) {
        *name = CutUtf8(*name, kEchoedNameLimit);
        size = reply->ByteSizeLong();
    }
    if (size > kRpcMaxHeaderSize && reply->has_errortext()) {
        CutBy(reply->mutable_errortext(), size - kRpcMaxHeaderSize);
        size = reply->ByteSizeLong();
    }
    if (size > kRpcMaxHeaderSize) {
        CutBy(reply->mutable_header()->mutable_methodname(), size - kRpcMaxHeaderSize);
    }
}

void SetFailure(Rpc::ResponseHeader* reply, int code, const std::string& text,
                Rpc::ResponseHeader::ExceptionType type) {
    reply->set_succeeded(false);
    reply->mutable_header()->set_messagesize(0);
    reply->set_errorcode(code);
    reply->set_errortext(text);
    reply->set_exceptiontype(type);
}

}  // namespace

bool ServeRpcRequest(google::protobuf::Service& service, const Rpc::RequestHeader& header,
                     const RpcReceiveBuffer& body, int encryptionType, RpcOutgoingFrame* reply) {
    const std::string& name = header.header().methodname();
    const google::protobuf::MethodDescriptor* method = service.GetDescriptor()->FindMethodByName(name);

    Rpc::ResponseHeader replyHeader;
    replyHeader.mutable_header()->set_methodname(name);
    replyHeader.mutable_header()->set_messagesize(0);
    replyHeader.set_succeeded(false);

    std::unique_ptr<google::protobuf::Message> response;
    if (method != nullptr) {
        try {
            std::unique_ptr<google::protobuf::Message> request(service.GetRequestPrototype(method).New());
            if (body.Size() != 0) body.ParseInto(request.get());
            response.reset(service.GetResponsePrototype(method).New());
            RpcCallController controller;
            service.CallMethod(method, &controller, request.get(), response.get(), nullptr);
            const int size = BodySizeOf(*response);
            replyHeader.set_succeeded(true);
            replyHeader.mutable_header()->set_messagesize(size);
        } catch (const RpcLogicalError& e) {
            response.reset();
            SetFailure(&replyHeader, e.GetCode(), CutUtf8(e.what(), kLogicalErrorTextLimit),
                       Rpc::ResponseHeader::RpcLogicalError);
        } catch (const std::exception& e) {
            response.reset();
            SetFailure(&replyHeader, 0, e.what(), Rpc::ResponseHeader::RpcLogicalError);
        }
    } else {
        SetFailure(&replyHeader, 0, "Unknown method '" + name + "'.", Rpc::ResponseHeader::RpcProtocolError);
    }

    // "Ping" is one-way: the client reads no reply, so any reply, even an
    // error, would be taken for the reply of its next call.
    if (name == kRpcPingMethod) return false;

    FitReplyHeader(&replyHeader);
    const std::size_t responseSize = static_cast<std::size_t>(replyHeader.header().messagesize());
    reply->Build(replyHeader, response.get(), responseSize, encryptionType);
    // Long fields of the response go out from its own memory.
    reply->KeepBody(std::move(response));
    return true;
}

RpcServerSession::RpcServerSession(RpcConnectionTable* connections,
                                   std::shared_ptr<google::protobuf::Service> service, std::shared_ptr<Socket> socket,
                                   std::size_t maxBodySize)
    : RpcServerSession(connections, std::move(service), socket, maxBodySize, socket->remote_endpoint().address()) {}

RpcServerSession::RpcServerSession(RpcConnectionTable* connections,
                                   std::shared_ptr<google::protobuf::Service> service, std::shared_ptr<Socket> socket,
                                   std::size_t maxBodySize, const boost::asio::ip::address& peer)
    : connections_(connections),
      service_(std::move(service)),
      socket_(std::move(socket)),
      peerAddress_(peer.to_string()),
      encryptionType_(EncryptionTypeFor(peer)),
      reader_(encryptionType_, maxBodySize),
      incoming_(kRpcReadAhead) {
    // A write that cannot go at once must not hold up the I/O thread.
    socket_->non_blocking(true);
}

void RpcServerSession::Start() {
    auto self = shared_from_this();
    boost::asio::dispatch(socket_->get_executor(), [self] { self->StartRead(); });
}

void RpcServerSession::StartRead() {
    auto self = shared_from_this();
    std::size_t room = 0;
    char* place = reader_.PrepareRead(&room);
    if (room >= incoming_.size()) {
        socket_->async_read_some(boost::asio::buffer(place, room),
                                 [self](const boost::system::error_code& error, std::size_t got) {
                                     self->OnRead(error, got, ReadTarget::kFrameReader);
                                 });
        return;
    }
    socket_->async_read_some(boost::asio::buffer(incoming_),
                             [self](const boost::system::error_code& error, std::size_t got) {
                                 self->OnRead(error, got, ReadTarget::kReadAhead);
                             });
}

void RpcServerSession::OnRead(const boost::system::error_code& error, std::size_t count, ReadTarget target) {
    if (error == boost::asio::error::operation_aborted) {
        // Cancelled by a call through the reverse channel, or the socket was
        // closed: no further read.
        return;
    }
    if (error) {
        Close(error.message());
        return;
    }
    try {
        if (target == ReadTarget::kFrameReader) {
            if (!Advance(count)) return;
        } else {
            incomingBegin_ = 0;
            incomingEnd_ = count;
        }
        ProcessData();
    } catch (const std::exception& e) {
        Close(e.what());
    } catch (...) {
        Close("Unknown error while serving a request.");
    }
}

void RpcServerSession::ProcessData() {
    while (incomingBegin_ < incomingEnd_) {
        std::size_t room = 0;
        char* place = reader_.PrepareRead(&room);
        const std::size_t take = std::min(room, incomingEnd_ - incomingBegin_);
        std::copy(incoming_.data() + incomingBegin_, incoming_.data() + incomingBegin_ + take, place);
        incomingBegin_ += take;
        if (!Advance(take)) return;
    }
    StartRead();
}

bool RpcServerSession::Advance(std::size_t count) {
    if (!reader_.Commit(count)) return true;
    if (!ServeRpcRequest(*service_, reader_.GetHeader(), reader_.GetBody(), encryptionType_, &reply_)) {
        // A one-way call: on with the next request.
        reader_.Restart();
        return true;
    }
    // Most replies fit the socket's send buffer: written at once, they need
    // no round through the I/O service. What does not go at once, or fails,
    // goes through the asynchronous write.
    boost::system::error_code error;
    const std::size_t sent = socket_->write_some(reply_.Buffers(), error);
    if (error || sent < reply_.Size()) {
        StartWrite(error ? 0 : sent);
        return false;
    }
    FinishReply();
    return true;
}

void RpcServerSession::StartWrite(std::size_t sent) {
    auto self = shared_from_this();
    // The rest of the digits, header and body in one gathered write, as
    // much of it at a time as the socket takes.
    boost::asio::async_write(
        *socket_, reply_.BuffersFrom(sent),
        [](const boost::system::error_code& error, std::size_t) { return error ? 0 : kRpcUnlimitedTransfer; },
        [self](const boost::system::error_code& error, std::size_t) { self->OnWrite(error); });
}

void RpcServerSession::OnWrite(const boost::system::error_code& error) {
    if (error) {
        Close(error.message());
        return;
    }
    try {
        FinishReply();
        ProcessData();  // bytes that came with the last request, then more
    } catch (const std::exception& e) {
        Close(e.what());
    }
}

void RpcServerSession::FinishReply() {
    reply_.Clear(kRpcKeptCapacity);
    reader_.Restart();
}

void RpcServerSession::Close(const std::string& reason) {
    try {
        connections_->CloseConnection(socket_, reason);
    } catch (const std::exception& e) {
        MakeLogRecord(LogLevelDebug) << "RpcServerSession::Close() : " << e.what();
    }
}

bool CheckServiceConnection(google::protobuf::Service* service, const std::function<std::time_t()>& now,
                            ILogger& logger) {
    if (service == nullptr) return false;
    const google::protobuf::MethodDescriptor* ping = service->GetDescriptor()->FindMethodByName(kRpcPingMethod);
    if (ping == nullptr) {
        // Nothing to ask; the socket itself was found alive.
        return true;
    }
    try {
        // For the service contract these are PingRequest and PingResponse.
        std::unique_ptr<google::protobuf::Message> request(service->GetRequestPrototype(ping).New());
        std::unique_ptr<google::protobuf::Message> response(service->GetResponsePrototype(ping).New());
        RpcCallController controller;
        const std::time_t before = now();
        service->CallMethod(ping, &controller, request.get(), response.get(), nullptr);
        const std::time_t after = now();
        if (after - before > 1) {
            LogRecord(logger, LogLevelDebug) << "CheckConnection() took longer than expected (" << (after - before)
                                             << "s).";
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool RpcServerSession::CheckConnection() {
    return CheckServiceConnection(service_.get(), [] { return std::time(nullptr); }, GetLogger());
}
