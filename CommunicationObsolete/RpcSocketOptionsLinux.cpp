#include "CommunicationObsolete/RpcSocketOptions.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "CommunicationObsolete/RpcExceptions.h"
#include "foundation/FileText.h"
#include "foundation/Logger.h"
#include "foundation/NumberScan.h"

namespace {

const int kKeepaliveIdleSeconds = 60;
const int kKeepaliveIntervalSeconds = 10;
const char kListenState[] = "0A";

// A field of up to 8 hexadecimal digits, nothing else (kWholeHexDigits).
bool ParseHex(const std::string& text, unsigned long* value) {
    return text.size() <= 8 && ReadInteger(text, kWholeHexDigits, *value);
}

// The kernel prints each 32-bit word of an address as hexadecimal of the
// word in host byte order; its bytes in memory are the address bytes.
bool ParseAddress(const std::string& text, bool ipv6, boost::asio::ip::address* address) {
    const std::size_t words = ipv6 ? 4 : 1;
    if (text.size() != words * 8) return false;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < words; ++i) {
        unsigned long word;
        if (!ParseHex(text.substr(i * 8, 8), &word)) return false;
        const std::uint32_t host = static_cast<std::uint32_t>(word);
        std::memcpy(bytes.data() + i * 4, &host, 4);
    }
    if (!ipv6) {
        boost::asio::ip::address_v4::bytes_type v4;
        std::copy(bytes.begin(), bytes.begin() + 4, v4.begin());
        *address = boost::asio::ip::address_v4(v4);
    } else {
        *address = boost::asio::ip::address_v6(bytes);
    }
    return true;
}

bool Takes(const boost::asio::ip::address& listener, const boost::asio::ip::address& peer) {
    if (listener.is_unspecified() || listener == peer) return true;
    if (listener.is_v6() && peer.is_v4()) {
        const auto mapped = boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, peer.to_v4());
        return listener.to_v6() == mapped;
    }
    if (listener.is_v4() && peer.is_v6() && peer.to_v6().is_v4_mapped()) {
        return listener.to_v4() == boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, peer.to_v6());
    }
    return false;
}

std::string Describe(const boost::asio::ip::tcp::endpoint& peer) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << peer.address().to_string() << " port " << peer.port();
    return text.str();
}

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

std::vector<unsigned long> FindListenerUids(const std::string& table, bool ipv6,
                                            const boost::asio::ip::address& address, unsigned short port) {
    std::vector<unsigned long> uids;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
        if (state != kListenState) continue;
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        unsigned long localPort;
        boost::asio::ip::address localAddress;
        if (!ParseHex(local.substr(colon + 1), &localPort) || localPort != port) continue;
        if (!ParseAddress(local.substr(0, colon), ipv6, &localAddress)) continue;
        if (!Takes(localAddress, address)) continue;
        unsigned long owner = 0;
        if (!ReadInteger(uid, kWholeDigits, owner)) continue;
        uids.push_back(owner);
    }
    return uids;
}

void CheckLoopbackListener(const boost::asio::ip::tcp::endpoint& peer) {
    if (!IsLoopbackAddress(peer.address())) return;
    std::vector<unsigned long> uids;
    const std::pair<const char*, bool> tables[] = {{"/proc/net/tcp", false}, {"/proc/net/tcp6", true}};
    for (const auto& table : tables) {
        std::string text;
        if (!ReadWholeFile(table.first, text).Succeeded()) continue;  // tcp6 is missing without IPv6
        for (unsigned long uid : FindListenerUids(text, table.second, peer.address(), peer.port())) {
            uids.push_back(uid);
        }
    }
    if (uids.empty()) {
        ThrowRpcTransportError(MessageStream::Create()
                               << "Cannot tell who listens on " << Describe(peer)
                               << ": no listening socket found; nothing was sent.");
    }
    const unsigned long self = static_cast<unsigned long>(geteuid());
    for (unsigned long uid : uids) {
        if (uid != 0 && uid != self) {
            ThrowRpcTransportError(MessageStream::Create()
                                   << "Refusing to talk to " << Describe(peer) << ": the listening socket belongs to user "
                                   << uid << ", neither root nor this user; nothing was sent.");
        }
    }
}
