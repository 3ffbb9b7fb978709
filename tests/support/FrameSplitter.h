#pragma once

#include <QByteArray>
#include <optional>

// Takes the next six-byte command frame off the front of what a peer has received, synchronising
// on the 0xAA start byte. With checkSum, a candidate whose checksum is wrong was no frame start:
// the search goes on from the next byte. Returns nothing until a whole frame is there.
inline std::optional<QByteArray> TakeFrame(QByteArray& pending, bool checkSum) {
    for (;;) {
        const qsizetype start = pending.indexOf(static_cast<char>(0xAA));
        if (start < 0) {
            pending.clear();
            return std::nullopt;
        }
        pending.remove(0, start);
        if (pending.size() < 6)
            return std::nullopt;
        if (checkSum) {
            int sum = 0;
            for (int i = 0; i < 5; ++i)
                sum += static_cast<uint8_t>(pending.at(i));
            if ((sum & 0xFF) != static_cast<uint8_t>(pending.at(5))) {
                pending.remove(0, 1);
                continue;
            }
        }
        QByteArray frame = pending.left(6);
        pending.remove(0, 6);
        return frame;
    }
}
