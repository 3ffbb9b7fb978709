#!/usr/bin/python3
"""The plain pyserial reference for kesta-cli's dump: the same exchanges on the same port with
the same spacing (a status request and an identification to find the sensor, then the 128
EEPROM reads of two bytes each), each answer checked for its ID tag and checksum. Writes the
256 bytes to OUT.  Usage: dump_pyserial.py DEVICE ID OUT"""
import sys
import time

import serial

SPACING = 0.010   # frame starts at least 10 ms apart
TIMEOUT = 0.066   # wait for a six-byte answer


def main():
    device, tag, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    port = serial.Serial(device, 19200, bytesize=8, parity="N", stopbits=1, timeout=TIMEOUT)
    last = [0.0]

    def exchange(command, low, high=0):
        for _attempt in range(2):
            wait = last[0] + SPACING - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            last[0] = time.monotonic()
            port.reset_input_buffer()
            frame = [0xAA, tag, command, low, high]
            port.write(bytes(frame + [sum(frame) % 256]))
            answer = port.read(6)
            if len(answer) == 6 and answer[0] == tag and sum(answer[:5]) % 256 == answer[5]:
                return answer
        raise SystemExit("no answer from ID tag %d to command %d" % (tag, command))

    exchange(3, 0)
    exchange(123, 0)
    image = bytearray(256)
    for address in range(0, 256, 2):
        answer = exchange(104, address)
        image[address] = answer[3]
        image[address + 1] = answer[4]
    with open(out, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
