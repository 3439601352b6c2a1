#pragma once
// The serving end of the RPC transport. It listens on a TCP port, gives every
// accepted connection a service made by the owner's factory and serves its
// requests; optionally it checks its connections every 300 seconds and drops
// dead ones. All socket work runs on one event loop, driven by the owner's
// thread through Run.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "CommunicationObsolete/RpcConnectionTable.h"
#include "CommunicationObsolete/RpcFraming.h"
#include "CommunicationObsolete/RpcServer.h"

class RpcServerSession;

// What a server may take from its peers.
struct RpcServerOptions {
    // A request announcing a larger body closes its connection, as other
    // malformed frames do; the server goes on with the others.
    std::size_t maxBodySize = kRpcDefaultMaxBodySize;
};

class AsyncRpcServer : public RpcServer, public RpcConnectionTable {
public:
    using Socket = RpcConnectionTable::Socket;

    // Listens on the IPv4 any-address at the port that the decimal digits at
    // the start of `port` give (none: a port of the system's choice). A
    // number above 65535 raises InvalidArgumentException; a failing socket
    // step raises boost::system::system_error.
    AsyncRpcServer(std::shared_ptr<RpcServiceFactory> serviceFactory, const std::string& port,
                   bool checkDeadConnections, bool keepalive, std::shared_ptr<RpcServerEventHandler> eventHandler,
                   const RpcServerOptions& options = RpcServerOptions());
    // The same, bound to the IPv4 or IPv6 address `address`.
    AsyncRpcServer(std::shared_ptr<RpcServiceFactory> serviceFactory, const std::string& address,
                   const std::string& port, bool checkDeadConnections, bool keepalive,
                   std::shared_ptr<RpcServerEventHandler> eventHandler,
                   const RpcServerOptions& options = RpcServerOptions());
    AsyncRpcServer(const AsyncRpcServer&) = delete;
    AsyncRpcServer& operator=(const AsyncRpcServer&) = delete;
    ~AsyncRpcServer() override;

    // Names the thread "RPC Communication Thread" and runs the event loop
    // until Stop. Errors of a run go to OnError and the loop goes on.
    void Run() override;
    // Any thread: stops listening at once (a client that connects afterwards
    // is refused, one still waiting to be accepted is reset), then ends Run.
    // Connections already served stay open until the server goes.
    void Stop() override;
    // Any thread: closes the socket of the first connection whose session
    // holds `service` (on the I/O thread). Its table entry goes when the
    // dead-connection check or a failing write notices.
    void CloseServiceConnection(const std::shared_ptr<google::protobuf::Service>& service) override;

    // Takes a connected socket on: keep-alive, reverse channel, service,
    // session. Returns the service made for it.
    std::shared_ptr<google::protobuf::Service> AddConnection(const std::shared_ptr<Socket>& socket) override;
    // Ends a connection of the table: OnDisconnected, ReleaseService, removal,
    // and the socket is closed. Sockets not in the table are ignored.
    void CloseConnection(const std::shared_ptr<Socket>& socket, const std::string& reason) override;

    // The port the server listens on.
    unsigned short GetPort() const;
    boost::asio::io_context& GetEventLoop() override { return eventLoop_; }
    std::size_t GetConnectionCount() const;
    // Runs the dead-connection check on the I/O thread now, without waiting
    // for the timer.
    void CheckDeadConnectionsNow();

private:
    void Listen(const boost::asio::ip::tcp::endpoint& endpoint);
    void StartAccept();
    void OnAccept(const boost::system::error_code& error);
    // After a failed accept: the next one starts when the back-off timer
    // expires, so that an error that repeats at once (out of descriptors,
    // the connection still waiting in the backlog) does not spin the thread.
    void StartAcceptAfterBackoff();
    void ArmTimer();
    void OnCheckDeadConnectionsTimer(const boost::system::error_code& error);
    void CheckDeadConnections();
    void CloseSocket(const std::shared_ptr<Socket>& socket);

    std::shared_ptr<RpcServiceFactory> serviceFactory_;
    boost::asio::io_context eventLoop_;
    boost::asio::ip::tcp::acceptor acceptor_;
    // Keeps Run's loop of the event loop from running out of work.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::shared_ptr<Socket> pendingSocket_;
    std::map<std::shared_ptr<Socket>, std::shared_ptr<RpcServerSession>> connections_;
    mutable std::recursive_mutex lock_;
    std::shared_ptr<RpcServerEventHandler> eventHandler_;
    bool checkDeadConnections_;
    std::unique_ptr<boost::asio::steady_timer> deadConnectionsTimer_;
    boost::asio::steady_timer acceptBackoffTimer_;
    bool keepalive_;
    RpcServerOptions options_;
    std::atomic<bool> stopRequested_{false};
};
