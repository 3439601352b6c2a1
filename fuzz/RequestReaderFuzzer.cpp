// Feeds arbitrary bytes to the server's request reader, as the connection's
// reads would: the first byte picks the encryption type and the size of every
// read, the rest is the stream. Each complete body is parsed as a server
// would. Every failure must be an RPC exception.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "CommunicationObsolete/RpcExceptions.h"
#include "CommunicationObsolete/RpcRequestReader.h"
#include "RpcHeader.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int encryptionType = data[0] & 1;
    const std::size_t step = 1 + (data[0] >> 1);  // 1-128 bytes per read
    ++data;
    --size;

    RpcRequestReader reader(encryptionType);
    std::size_t used = 0;
    try {
        while (used < size) {
            std::size_t room = 0;
            char* place = reader.PrepareRead(&room);
            const std::size_t count = std::min({room, step, size - used});
            std::copy(data + used, data + used + count, place);
            used += count;
            if (reader.Commit(count)) {
                // Use what a server would, then go on with the next.
                volatile std::size_t sink = reader.GetHeader().header().methodname().size();
                (void)sink;
                try {
                    // Any message will do as the request; this one has
                    // required fields.
                    Rpc::Header request;
                    reader.GetBody().ParseInto(&request);
                } catch (const RpcProtocolError&) {
                    // An error reply; the connection goes on.
                }
                reader.Restart();
            }
        }
    } catch (const RpcException&) {
        // A framing error: the server closes the connection.
    }
    return 0;
}
