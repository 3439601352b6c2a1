#pragma once
// The client end of the RPC transport: protobuf's RpcChannel over one TCP
// connection. Every call blocks on the caller's thread; failures leave as the
// RPC exceptions, never through the controller or the closure.
//
// The channel connects on its first call and closes its socket on every
// transport error, so that the next call connects anew; protocol and logical
// errors keep the connection unless the reply's framing was lost. One call at
// a time per channel.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <google/protobuf/service.h>

#include "CommunicationObsolete/RpcFraming.h"
#include "CommunicationObsolete/RpcSocketOptions.h"

class RpcConnectionTable;
class RpcOutgoingFrame;

// How a channel waits for its service and what it takes from it.
struct RpcChannelOptions {
    // The longest a call may take from the start of writing its request to
    // the last byte of its reply (for "Ping", to the last byte of the
    // request). When it passes, the channel closes its connection and raises
    // RpcTransportError "No complete reply to '<method>' within <n> ms."; the
    // next call connects anew. Zero, the default: no limit, a call waits as
    // long as the service does not answer. Name resolution and the connect
    // are not covered: they take what the system takes (on loopback a
    // connect completes at once, even to a service that never accepts).
    std::chrono::milliseconds replyTimeout{0};
    // A reply announcing a larger body is refused with RpcProtocolError
    // before any of it is read, and the connection is closed, as for other
    // malformed replies.
    std::size_t maxBodySize = kRpcDefaultMaxBodySize;
};

class RpcClientChannel : public google::protobuf::RpcChannel {
public:
    using Socket = boost::asio::ip::tcp::socket;

    // A stand-alone channel to host:port, not yet connected.
    RpcClientChannel(const std::string& host, const std::string& port, bool keepalive,
                     const RpcChannelOptions& options = RpcChannelOptions());
    // The reverse channel of a connection that a server accepted: calls go
    // back to the peer over the same socket. Reads the peer's address (a
    // failure raises boost::system::system_error).
    explicit RpcClientChannel(std::shared_ptr<Socket> acceptedSocket);
    // A channel whose socket lives on the event loop of a server's
    // connection table (an AsyncRpcServer) and that can hand its connection
    // over to that server.
    RpcClientChannel(const std::string& host, const std::string& port, std::shared_ptr<RpcConnectionTable> owner,
                     bool keepalive, const RpcChannelOptions& options = RpcChannelOptions());
    RpcClientChannel(const RpcClientChannel&) = delete;
    RpcClientChannel& operator=(const RpcClientChannel&) = delete;
    ~RpcClientChannel() override;

    // Sends the request; for every method but "Ping" reads the reply into
    // `response`. The controller and the closure are not used.
    void CallMethod(const google::protobuf::MethodDescriptor* method, google::protobuf::RpcController* controller,
                    const google::protobuf::Message* request, google::protobuf::Message* response,
                    google::protobuf::Closure* done) override;

    // Bound channels only: the owner server takes the connection on and
    // serves it; returns the service that it made for it. The channel holds
    // no connection afterwards.
    virtual std::shared_ptr<google::protobuf::Service> HandOverToServer();

    // Replaces RpcChannelOptions::replyTimeout for the calls that start from
    // now on, so that a caller can give each call (or each attempt of it)
    // its own limit.
    void SetReplyTimeout(std::chrono::milliseconds replyTimeout);

    // Connects when not connected.
    void Connect();
    bool IsConnected() const;
    int GetEncryptionType() const { return encryptionType_; }

private:
    class SocketSource;

    void Close();
    // A reverse channel's first call: the server's pending read on the
    // socket must end (as aborted) so that it does not take this call's
    // reply. Runs on the thread of the socket's event loop.
    void CancelPendingOperations();
    // Writes the whole frame in one gathered write.
    void Send(const RpcOutgoingFrame& frame);
    // Reads what the socket has, at least one byte, at most `count`.
    std::size_t ReadSome(char* data, std::size_t count);
    // A non-blocking transfer found the socket not ready: waits until it is,
    // or raises RpcTransportError when the call's deadline passes first.
    void AwaitSocket(SocketWait what);
    void ConnectTo(const boost::asio::ip::tcp::resolver::results_type& endpoints);
    void TakeOnConnection();

    std::shared_ptr<RpcConnectionTable> owner_;
    std::shared_ptr<boost::asio::io_context> sharedEventLoop_;
    std::shared_ptr<Socket> socket_;
    std::string host_;
    std::string port_;
    int encryptionType_ = 0;
    bool cancelPending_ = false;
    bool keepalive_ = false;
    RpcChannelOptions options_;
    // The call in progress: its method and when its reply must be in.
    const std::string* method_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    // Bytes read from the socket but not yet taken by a reply.
    std::vector<char> readAhead_;
    std::size_t readAheadBegin_ = 0;
    std::size_t readAheadEnd_ = 0;
};
