// The receive buffer fed the same bytes in different chunkings, as reads
// from a port bring them (up to 100 bytes each, notifications ending
// anywhere): the same readings come out in the same order, the same partial
// line stays pending, and the buffer's bounds hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "serial/ReceiveLoop.h"
#include "serial/RecvBuffer.h"

namespace {

struct Outcome {
    std::vector<double> readings;
    std::string pending;
};

// Each chunk byte is one read: its size (1 to 100), and whether the queue
// runs empty after it, which ends the notification.
Outcome Feed(std::string_view bytes, const std::vector<std::uint8_t>& chunks) {
    CRecvBuffer buffer;
    Outcome out;
    std::size_t at = 0, next = 0;
    const ReadingSink sink = [&](double v) { out.readings.push_back(v); };
    while (at < bytes.size()) {
        bool emptied = false;
        const ByteReader read = [&](std::uint8_t* dst, std::size_t max) -> long {
            if (emptied || at == bytes.size()) return 0;
            const std::uint8_t chunk = chunks.empty() ? 99 : chunks[next++ % chunks.size()];
            const std::size_t n = std::min({std::size_t{1} + chunk % 100, max, bytes.size() - at});
            std::memcpy(dst, bytes.data() + at, n);
            at += n;
            emptied = chunk >= 200;
            return static_cast<long>(n);
        };
        ReceivePending(buffer, read, sink);
        if (buffer.PendingBytes() > CRecvBuffer::kCapacity) std::abort();
    }
    // Line ends ahead of a line are nothing: a lone one may wait in one
    // chunking and be gone in another.
    const std::string_view pending = buffer.Pending();
    out.pending = pending.substr(std::min(pending.find_first_not_of("\r\n"), pending.size()));
    return out;
}

// A run of more bytes than the full limit without a line end.
bool HasOverlongLine(std::string_view bytes) {
    std::size_t run = 0;
    for (char c : bytes) {
        run = (c == '\r' || c == '\n') ? 0 : run + 1;
        if (run > CRecvBuffer::kFullLimit) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fdp(data, size);
    const std::vector<std::uint8_t> chunks = fdp.ConsumeBytes<std::uint8_t>(fdp.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::string bytes = fdp.ConsumeRemainingBytesAsString();

    const Outcome chunked = Feed(bytes, chunks);
    const Outcome whole = Feed(bytes, {});
    for (double v : chunked.readings)
        if (!IsUsableReading(v)) std::abort();
    // Which over-long lines are dropped is the buffer-full rule of
    // recv_buffer_test; every other input must not depend on its chunking.
    if (HasOverlongLine(bytes)) return 0;
    if (chunked.readings != whole.readings || chunked.pending != whole.pending) std::abort();
    return 0;
}
