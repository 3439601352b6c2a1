// Feeds arbitrary bytes to the client's reply reader as one connection's
// stream. Every failure must be an RPC exception; after one that loses the
// framing the client would close the connection, so reading stops there.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcResponseReader.h"
#include "RpcHeader.pb.h"

namespace {

class MemorySource : public RpcByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size, std::size_t step)
        : data_(data), size_(size), step_(step) {}
    std::size_t ReceiveSome(char* buffer, std::size_t count) override {
        if (used_ == size_) throw RpcTransportError("read failed: End of file");
        const std::size_t take = std::min({count, step_, size_ - used_});
        std::copy(data_ + used_, data_ + used_ + take, buffer);
        used_ += take;
        return take;
    }
    bool Empty() const { return used_ == size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t step_;
    std::size_t used_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Bit 0 of the first byte picks the encryption type, the others how many
    // bytes a read brings at most (1-128), as a socket would hand them over.
    MemorySource source(data + 1, size - 1, 1 + (data[0] >> 1));
    RpcResponseReader reader(source, data[0] & 1);
    // Any message will do as the response; this one has required fields.
    Rpc::Header response;
    while (!source.Empty()) {
        try {
            reader.ReadResponse(&response);
        } catch (const RpcTransportError&) {
            break;
        } catch (const RpcException&) {
            if (!reader.InSync()) break;
        }
    }
    return 0;
}
