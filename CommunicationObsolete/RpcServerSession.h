#pragma once
// One accepted connection of an AsyncRpcServer: reads requests, calls the
// connection's service, writes each reply in one write, then reads the next
// request. Everything runs on the server's I/O thread. Pending reads and
// writes share the session's ownership, so it stays valid while they run even
// after the server has dropped it from its table.

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <google/protobuf/service.h>

#include "CommunicationObsolete/RpcFraming.h"
#include "CommunicationObsolete/RpcOutgoingFrame.h"
#include "CommunicationObsolete/RpcRequestReader.h"

class ILogger;
class RpcConnectionTable;

// Serves one complete request (its header and its unscrambled body) with
// `service` and builds its reply frame into `reply`. Returns false when no
// reply goes out: a "Ping" is one-way, whether it succeeded or not. Error
// texts are cut (at a UTF-8 boundary) so that the reply header always fits in
// three size digits.
bool ServeRpcRequest(google::protobuf::Service& service, const Rpc::RequestHeader& header,
                     const RpcReceiveBuffer& body, int encryptionType, RpcOutgoingFrame* reply);

// The liveness check of a connection's service: its "Ping" method called
// with an empty request. False without a service or when the call raises; a
// service without "Ping" cannot be asked and counts as alive. A call that
// took more than a second by `now` (whole seconds) is logged at Debug.
bool CheckServiceConnection(google::protobuf::Service* service, const std::function<std::time_t()>& now,
                            ILogger& logger);

class RpcServerSession : public std::enable_shared_from_this<RpcServerSession> {
public:
    using Socket = boost::asio::ip::tcp::socket;

    // Reads the peer's address (a failure raises boost::system::system_error).
    // `connections` is the table that ends the connection when it fails; it
    // outlives the session's use of it (the server closes every socket, so
    // every pending operation ends, before it goes). A request announcing a
    // body of more than `maxBodySize` bytes closes the connection.
    RpcServerSession(RpcConnectionTable* connections, std::shared_ptr<google::protobuf::Service> service,
                     std::shared_ptr<Socket> socket, std::size_t maxBodySize = kRpcDefaultMaxBodySize);

    // Starts reading the first request (on the I/O thread).
    void Start();

    // The liveness check: a "Ping" call on the service. False when the
    // session has no service or the call fails. A service without "Ping"
    // cannot be asked and counts as alive.
    bool CheckConnection();

    const std::string& GetPeerAddress() const { return peerAddress_; }
    const std::shared_ptr<google::protobuf::Service>& GetService() const { return service_; }
    int GetEncryptionType() const { return encryptionType_; }

private:
    RpcServerSession(RpcConnectionTable* connections, std::shared_ptr<google::protobuf::Service> service,
                     std::shared_ptr<Socket> socket, std::size_t maxBodySize, const boost::asio::ip::address& peer);

    void StartRead();
    // Where a read puts its bytes: straight into the frame reader's buffer,
    // or into the read-ahead buffer `incoming_` for ProcessData to hand on.
    enum class ReadTarget { kFrameReader, kReadAhead };
    void OnRead(const boost::system::error_code& error, std::size_t count, ReadTarget target);
    // Hands the read-ahead bytes to the reader; serves each request that
    // completes; reads more when they run out.
    void ProcessData();
    // The reader took `count` bytes; serves the request when it is complete.
    // False when a reply is being written.
    bool Advance(std::size_t count);
    // Writes the reply from byte `sent` on.
    void StartWrite(std::size_t sent);
    void OnWrite(const boost::system::error_code& error);
    // The reply is out: back to awaiting the next request.
    void FinishReply();
    void Close(const std::string& reason);

    RpcConnectionTable* connections_;
    std::shared_ptr<google::protobuf::Service> service_;
    std::shared_ptr<Socket> socket_;
    std::string peerAddress_;
    int encryptionType_;
    RpcRequestReader reader_;
    // Small reads land here first, so that the digits, the header and a small
    // body take one system call; large bodies are read straight into the
    // reader.
    std::vector<char> incoming_;
    std::size_t incomingBegin_ = 0;
    std::size_t incomingEnd_ = 0;
    RpcOutgoingFrame reply_;
};
