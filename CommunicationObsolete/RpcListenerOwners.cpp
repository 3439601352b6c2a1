/*
 * Holds the address matching and the ownership rule of the loopback listener check; the Linux
 * queries gather uids and pass them to CheckListenerUids, which raises RpcTransportError before
 * any bytes are sent.
 */
#include "CommunicationObsolete/RpcListenerOwners.h"

#include <locale>
#include <sstream>

#include "CommunicationObsolete/RpcExceptions.h"

namespace {

std::string Describe(const boost::asio::ip::tcp::endpoint& peer) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << peer.address().to_string() << " port " << peer.port();
    return text.str();
}

}  // namespace

bool ListenerTakes(const boost::asio::ip::address& listener, const boost::asio::ip::address& peer) {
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

void CheckListenerUids(const std::vector<unsigned long>& uids, unsigned long self,
                       const boost::asio::ip::tcp::endpoint& peer) {
    // An empty list means no listener was found, and that case is refused rather than allowed.
    if (uids.empty()) {
        ThrowRpcTransportError(MessageStream::Create()
                               << "Cannot tell who listens on " << Describe(peer)
                               << ": no listening socket found; nothing was sent.");
    }
    for (unsigned long uid : uids) {
        if (uid != 0 && uid != self) {
            ThrowRpcTransportError(MessageStream::Create()
                                   << "Refusing to talk to " << Describe(peer)
                                   << ": the listening socket belongs to user " << uid
                                   << ", neither root nor this user; nothing was sent.");
        }
    }
}
