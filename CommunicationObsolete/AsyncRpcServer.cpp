/*
 * Runs a TCP RPC server. The constructor opens, binds and starts listening on the socket, then
 * queues the first accept; after that the owner's thread must call Run to drive the one event
 * loop. Each accepted socket passes from OnAccept into AddConnection, which builds a reverse
 * channel, gets a service from the factory, starts a session and stores it in connections_ under
 * its socket. CloseConnection removes that entry, releases the service and closes the socket. The
 * table is guarded by lock_ because GetConnectionCount and CloseServiceConnection read it from
 * other threads. stopRequested_ ends Run's loop and makes accept handlers that are still queued
 * drop their result.
 */
#include "CommunicationObsolete/AsyncRpcServer.h"

#include <chrono>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>

#include "CommunicationObsolete/RpcClientChannel.h"
#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcServerSession.h"
#include "CommunicationObsolete/RpcSocketOptions.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/NumberScan.h"
#include "foundation/SignalSupport.h"

namespace {

// Period of the dead-connection check. ArmTimer sets it again only after a check has finished, so
// each check starts 300 seconds after the previous one ended.
const std::chrono::seconds kCheckInterval(300);
// Only Run's thread runs the event loop; other threads merely post to it.
const int kOneThread = 1;
// Pause before accepting again after a failed accept.
const std::chrono::milliseconds kAcceptBackoff(100);
// The decimal number that the text begins with (kLeadingDigits); 0 (a port
// of the system's choice) when it does not begin with a digit.
unsigned short ParsePort(const std::string& text) {
    // Only the leading digits count: "8080x" gives 8080 and "x" gives 0. A run of digits such as
    // "70000" fails IntegerValue under kFail and throws.
    const IntegerScan scan = ScanInteger(text, kLeadingDigits);
    unsigned short port = 0;
    if (scan.digitCount != 0 && !IntegerValue(scan, IntegerOverflow::kFail, port)) {
        ThrowInvalidArgument(MessageStream::Create() << "Port number out of range (0-65535): \"" << text << "\".");
    }
    return port;
}

}  // namespace

// Without an address the server listens on every IPv4 interface.
AsyncRpcServer::AsyncRpcServer(std::shared_ptr<RpcServiceFactory> serviceFactory, const std::string& port,
                               bool checkDeadConnections, bool keepalive,
                               std::shared_ptr<RpcServerEventHandler> eventHandler, const RpcServerOptions& options)
    : AsyncRpcServer(std::move(serviceFactory), "0.0.0.0", port, checkDeadConnections, keepalive,
                     std::move(eventHandler), options) {}

// Members are built in the order the header declares them, so eventLoop_ exists before the
// acceptor, work guard and timers that use it. make_address and each step in Listen throw on
// failure, so a constructor that fails leaves no server behind.
AsyncRpcServer::AsyncRpcServer(std::shared_ptr<RpcServiceFactory> serviceFactory, const std::string& address,
                               const std::string& port, bool checkDeadConnections, bool keepalive,
                               std::shared_ptr<RpcServerEventHandler> eventHandler, const RpcServerOptions& options)
    : serviceFactory_(std::move(serviceFactory)),
      eventLoop_(kOneThread),
      acceptor_(eventLoop_),
      work_(boost::asio::make_work_guard(eventLoop_)),
      eventHandler_(eventHandler ? std::move(eventHandler) : std::make_shared<NullRpcServerEventHandler>()),
      checkDeadConnections_(checkDeadConnections),
      acceptBackoffTimer_(eventLoop_),
      keepalive_(keepalive),
      options_(options) {
    // Only queues work. Nothing runs until a thread calls Run.
    Listen(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(address), ParsePort(port)));
}

void AsyncRpcServer::Listen(const boost::asio::ip::tcp::endpoint& endpoint) {
    acceptor_.open(endpoint.protocol());
    // Lets a restarted server bind a port whose earlier connections are still in TIME_WAIT.
    acceptor_.set_option(boost::asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(boost::asio::socket_base::max_listen_connections);
    StartAccept();
    // deadConnectionsTimer_ exists only when checking is on. ArmTimer dereferences it without a
    // test, so it may only be called from here or from that timer's own handler.
    if (checkDeadConnections_) {
        deadConnectionsTimer_ = std::make_unique<boost::asio::steady_timer>(eventLoop_);
        ArmTimer();
    }
}

// The loop is stopped first, so no further handlers are dispatched while members are torn down.
// Connections still open at this point are closed without OnDisconnected or ReleaseService.
AsyncRpcServer::~AsyncRpcServer() {
    stopRequested_ = true;
    eventLoop_.stop();
    if (deadConnectionsTimer_) deadConnectionsTimer_->cancel();
    acceptBackoffTimer_.cancel();
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    std::map<std::shared_ptr<Socket>, std::shared_ptr<RpcServerSession>> connections;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // The table is swapped out under the lock, and its sockets are closed afterwards with the
        // lock released.
        connections.swap(connections_);
    }
    for (const auto& entry : connections) entry.first->close(ignored);
    connections.clear();
    pendingSocket_.reset();
}

// run() returns when a handler throws. The error is reported and run() is called again, so one bad
// handler does not end serving. Because work_ exists, run() never returns merely for lack of work.
void AsyncRpcServer::Run() {
    SetCurrentThreadName("RPC Communication Thread");
    while (!stopRequested_) {
        try {
            eventLoop_.run();
        } catch (const std::exception& e) {
            eventHandler_->OnError(e.what());
        } catch (...) {
            eventHandler_->OnError("Unknown error in the RPC server.");
        }
    }
}

void AsyncRpcServer::Stop() {
    stopRequested_ = true;
    // First, so that no client connects to a server that will not serve it.
    // The acceptor itself belongs to the I/O thread and is closed there (or
    // by the destructor).
    StopListening(acceptor_);
    // The flag is set before stop because a stopped io_context's run() returns at once. Without
    // the flag, Run would spin calling it.
    eventLoop_.stop();
}

// Reads the port from the bound socket, so a server built with port "0" reports the port the
// system picked. Throws if the acceptor is closed.
unsigned short AsyncRpcServer::GetPort() const { return acceptor_.local_endpoint().port(); }

std::size_t AsyncRpcServer::GetConnectionCount() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return connections_.size();
}

void AsyncRpcServer::StartAccept() {
    // Only one accept is outstanding at a time. A new one starts only from OnAccept or the
    // back-off timer, so pendingSocket_ always belongs to the queued accept.
    pendingSocket_ = std::make_shared<Socket>(eventLoop_);
    acceptor_.async_accept(*pendingSocket_, [this](const boost::system::error_code& error) { OnAccept(error); });
}

void AsyncRpcServer::OnAccept(const boost::system::error_code& error) {
    // Moved out first, so StartAccept can put a fresh socket in pendingSocket_.
    std::shared_ptr<Socket> socket = std::move(pendingSocket_);
    boost::system::error_code ignored;
    if (stopRequested_) {
        // Stop ended the listening (the error it causes is none to report);
        // a connection accepted just before would never be served.
        socket->close(ignored);
        return;
    }
    if (error) {
        // The failed socket is closed. Accepting resumes after kAcceptBackoff (100 ms), not at
        // once.
        eventHandler_->OnError(error.message());
        socket->close(ignored);
        // A closed acceptor would fail every further accept at once.
        if (!acceptor_.is_open()) return;
        StartAcceptAfterBackoff();
        return;
    }
    try {
        AddConnection(socket);
    } catch (const std::exception& e) {
        // This connection cannot be served; the others go on.
        eventHandler_->OnError(std::string("Cannot take on a connection: ") + e.what());
        socket->close(ignored);
    }
    // Reached after a success or a failed AddConnection alike, so one bad connection never stops
    // accepting.
    StartAccept();
}

void AsyncRpcServer::StartAcceptAfterBackoff() {
    acceptBackoffTimer_.expires_after(kAcceptBackoff);
    acceptBackoffTimer_.async_wait([this](const boost::system::error_code& error) {
        // error is set when the timer is cancelled, for example by the destructor. In that case,
        // as after Stop or once the acceptor is closed, no new accept is queued.
        if (error || stopRequested_ || !acceptor_.is_open()) return;
        StartAccept();
    });
}

// Reached from OnAccept and, through RpcConnectionTable, from a channel handing its connection
// over, so the whole build runs under lock_.
std::shared_ptr<google::protobuf::Service> AsyncRpcServer::AddConnection(const std::shared_ptr<Socket>& socket) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EnableKeepalive(*socket, keepalive_);
    EnableNoDelay(*socket);
    auto reverseChannel = std::make_shared<RpcClientChannel>(socket);
    // The reverse channel shares the connection's socket, so the service can call back to the peer
    // over it.
    std::shared_ptr<google::protobuf::Service> service = serviceFactory_->CreateService(reverseChannel);
    if (!service) {
        ThrowRpcInternalError(MessageStream::Create() << "The service factory made no service for the connection.");
    }
    try {
        auto session = std::make_shared<RpcServerSession>(this, service, socket, options_.maxBodySize);
        eventHandler_->OnConnected(session->GetPeerAddress());
        // Stored before Start, so anything Start sets off already finds the session in the table.
        connections_[socket] = session;
        session->Start();
    } catch (...) {
        // Undoes the entry and pairs the factory's CreateService with a ReleaseService. Rethrowing
        // lets OnAccept report the failure and close the socket.
        connections_.erase(socket);
        serviceFactory_->ReleaseService(service);
        throw;
    }
    return service;
}

void AsyncRpcServer::CloseConnection(const std::shared_ptr<Socket>& socket, const std::string& reason) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        const auto found = connections_.find(socket);
        // A socket already removed, as on a second close of the same connection, is ignored, so
        // OnDisconnected and ReleaseService run at most once per connection.
        if (found == connections_.end()) return;
        // The copy keeps the session alive past erase for the two calls that follow.
        const std::shared_ptr<RpcServerSession> session = found->second;
        connections_.erase(found);
        eventHandler_->OnDisconnected(session->GetPeerAddress(), reason);
        serviceFactory_->ReleaseService(session->GetService());
    }
    // The connection is over: the peer learns it at once, even while the
    // service still holds the reverse channel.
    CloseSocket(socket);
}

void AsyncRpcServer::CloseSocket(const std::shared_ptr<Socket>& socket) {
    // The lambda holds its own reference, so a posted close still has the socket after the table
    // has let it go.
    auto close = [socket] {
        boost::system::error_code ignored;
        socket->shutdown(Socket::shutdown_both, ignored);
        socket->close(ignored);
    };
    // Sockets are not thread-safe: a close from another thread would race
    // with the I/O thread's pending operations on it.
    if (eventLoop_.get_executor().running_in_this_thread()) {
        close();
    } else {
        boost::asio::post(eventLoop_, close);
    }
}

// Linear search comparing service pointers. Unlike CloseSocket, this always posts, even on the I/O
// thread, and only closes: no shutdown and no table removal.
void AsyncRpcServer::CloseServiceConnection(const std::shared_ptr<google::protobuf::Service>& service) {
    std::shared_ptr<Socket> socket;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (const auto& entry : connections_) {
            if (entry.second->GetService() == service) {
                socket = entry.first;
                break;
            }
        }
    }
    // No connection holds this service: nothing to close.
    if (!socket) return;
    boost::asio::post(eventLoop_, [socket] {
        boost::system::error_code ignored;
        socket->close(ignored);
    });
}

void AsyncRpcServer::ArmTimer() {
    deadConnectionsTimer_->expires_after(kCheckInterval);
    deadConnectionsTimer_->async_wait(
        [this](const boost::system::error_code& error) { OnCheckDeadConnectionsTimer(error); });
}

void AsyncRpcServer::OnCheckDeadConnectionsTimer(const boost::system::error_code& error) {
    // An error, such as a cancel, ends the checking: the timer is not armed again.
    if (error) {
        MakeLogRecord(LogLevelDebug) << "AsyncRpcServer::OnCheckDeadConnectionsTimer() : " << error.message() << ".";
        return;
    }
    CheckDeadConnections();
    ArmTimer();
}

void AsyncRpcServer::CheckDeadConnectionsNow() {
    // Posted so the check runs on the I/O thread like the timed one. It runs only while a thread
    // is in Run.
    boost::asio::post(eventLoop_, [this] { CheckDeadConnections(); });
}

void AsyncRpcServer::CheckDeadConnections() {
    const char* const prefix = "AsyncRpcServer::OnCheckDeadConnectionsTimer() : ";
    MakeLogRecord(LogLevelDebug) << prefix << "begin looking for dead connections.";

    // Weak references: connections closed during the check are skipped.
    std::vector<std::pair<std::weak_ptr<Socket>, std::weak_ptr<RpcServerSession>>> entries;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // The check works on a copy because CloseConnection erases from connections_, which would
        // invalidate an iterator over the table itself.
        for (const auto& entry : connections_) entries.emplace_back(entry.first, entry.second);
    }

    for (const auto& entry : entries) {
        const std::shared_ptr<Socket> socket = entry.first.lock();
        if (!socket) continue;
        try {
            boost::system::error_code error;
            // Fails once the socket is no longer connected, for example after a reset or a close.
            // That failure is the first sign of a dead connection.
            socket->remote_endpoint(error);
            if (error) {
                MakeLogRecord(LogLevelDebug) << prefix << "dead connection found,  socket fd - "
                                             << socket->native_handle() << ", error - " << error.message()
                                             << ". Closing connection...";
                CloseConnection(socket, error.message());
                continue;
            }
            const std::shared_ptr<RpcServerSession> session = entry.second.lock();
            // The session's own check is the second test. It runs only when the endpoint could
            // still be read and the session still exists.
            if (session && !session->CheckConnection()) {
                MakeLogRecord(LogLevelDebug) << prefix << "dead connection found,  socket fd - "
                                             << socket->native_handle()
                                             << ", error - failed to check service connection. "
                                             << "Closing connection...";
                CloseConnection(socket, "Failed to check service connection.");
            }
        } catch (const std::exception& e) {
            // A throwing check is reported, and the loop goes on with the next connection.
            eventHandler_->OnError(e.what());
        }
    }

    MakeLogRecord(LogLevelDebug) << prefix << "end looking for dead connections.";
}
