#include "CommunicationObsolete/RpcSocketOptions.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "foundation/Logger.h"

namespace {

const int kKeepaliveIdleSeconds = 60;
const int kKeepaliveIntervalSeconds = 10;

}  // namespace

void EnableKeepalive(boost::asio::ip::tcp::socket& socket, bool enable) {
    socket.set_option(boost::asio::socket_base::keep_alive(enable));
    if (!enable) return;
    const int fd = socket.native_handle();
    const int idle = kKeepaliveIdleSeconds;
    const int interval = kKeepaliveIntervalSeconds;
    if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0) {
        const int error = errno;
        MakeLogRecord(LogLevelDebug) << "EnableKeepalive() : failed to set keepalive values, error code - "
                                     << error << ".";
    }
}

void EnableNoDelay(boost::asio::ip::tcp::socket& socket) {
    socket.set_option(boost::asio::ip::tcp::no_delay(true));
}

bool IsLoopbackAddress(const boost::asio::ip::address& address) {
    if (address.is_v4()) return address.to_v4().is_loopback();
    const auto v6 = address.to_v6();
    if (v6.is_loopback()) return true;
    return v6.is_v4_mapped() &&
           boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).is_loopback();
}

void StopListening(boost::asio::ip::tcp::acceptor& acceptor) {
    // On a listening socket shutdown ends the listening state in the
    // kernel, which is safe from any thread, unlike closing the acceptor.
    // Nothing to do when it fails: then it does not listen anyway.
    ::shutdown(acceptor.native_handle(), SHUT_RDWR);
}

bool WaitForSocket(boost::asio::ip::tcp::socket& socket, SocketWait what,
                   std::chrono::steady_clock::time_point deadline) {
    pollfd wanted{socket.native_handle(), static_cast<short>(what == SocketWait::kRead ? POLLIN : POLLOUT), 0};
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        // Rounded up, so that the wait never ends before the deadline.
        const long long milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        const int ready = ::poll(&wanted, 1, static_cast<int>(std::min<long long>(milliseconds, INT_MAX)));
        if (ready > 0) return true;
        // An error of poll itself: the transfer that follows reports the
        // socket's state.
        if (ready < 0 && errno != EINTR) return true;
    }
}
