#pragma once
// What the transport asks of the system's sockets and threads beyond plain
// reads and writes.

#include <chrono>

#include <boost/asio/ip/tcp.hpp>

// Sets the socket's keep-alive option to `enable`; when enabling, also the
// probe times: 60 s idle before the first probe, 10 s between probes. A
// refused keep-alive option raises boost::system::system_error; refused probe
// times are only logged.
void EnableKeepalive(boost::asio::ip::tcp::socket& socket, bool enable);

// Small frames go out at once instead of waiting for the network stack to
// coalesce them. A refusal raises boost::system::system_error.
void EnableNoDelay(boost::asio::ip::tcp::socket& socket);

// 127.0.0.0/8, ::1, and 127.0.0.0/8 mapped into IPv6.
bool IsLoopbackAddress(const boost::asio::ip::address& address);

// Any thread: the listening socket stops taking connections at once. A
// client that connects afterwards is refused, one still waiting in the
// backlog is reset. The descriptor stays open, so that the thread that runs
// the acceptor's pending accept sees it end and no other file can take its
// number meanwhile; that thread (or the acceptor's owner) closes it.
void StopListening(boost::asio::ip::tcp::acceptor& acceptor);

enum class SocketWait { kRead, kWrite };

// Waits until the socket can be read (kRead: bytes, the end of the stream or
// an error are there) or written (kWrite) without blocking, or until
// `deadline`. False when the deadline came first.
bool WaitForSocket(boost::asio::ip::tcp::socket& socket, SocketWait what,
                   std::chrono::steady_clock::time_point deadline);
