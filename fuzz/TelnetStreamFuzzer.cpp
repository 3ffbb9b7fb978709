// What an RFC 2217 device server sends, as the network port takes it: whatever the bytes, the
// data that comes out must not depend on where the network cut the stream, and data escaped for
// the wire must come back whole.

#include "link/TelnetCodec.h"

#include <cstdlib>

namespace {
QByteArray FeedInPieces(const QByteArray& wire, size_t step, QByteArray* replies) {
    TelnetCodec codec;
    QByteArray data;
    for (qsizetype at = 0; at < wire.size(); at += qsizetype(step))
        codec.Feed(wire.mid(at, qsizetype(step)), &data, replies);
    return data;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0)
        return 0;
    const size_t step = 1 + bytes[0] % 7;
    const QByteArray wire(reinterpret_cast<const char*>(bytes) + 1, qsizetype(size - 1));

    QByteArray wholeReplies;
    QByteArray pieceReplies;
    const QByteArray whole = FeedInPieces(wire, size_t(wire.size()) + 1, &wholeReplies);
    const QByteArray pieces = FeedInPieces(wire, step, &pieceReplies);
    if (whole != pieces || wholeReplies != pieceReplies)
        abort();
    if (whole.size() > wire.size())
        abort();

    // The same bytes as data: escaped, they arrive as they were, with nothing to answer.
    QByteArray replies;
    if (FeedInPieces(TelnetCodec::Escape(wire), step, &replies) != wire || !replies.isEmpty())
        abort();
    return 0;
}
