#!/usr/bin/env python3
"""A virtual smart card for the vpcd reader driver of pcscd.

It connects to vpcd on loopback (port 35963 is the reader "Virtual PCD 00 00"),
speaks vpcd's framing (2-byte big-endian length, then the payload; a 1-byte
payload is a control code: 0 off, 1 on, 2 reset, 4 get ATR) and answers the
file commands of the foreign-object check from a file tree given as JSON:
an object maps 4-hex-digit file ids to null (a file) or an object (a
directory), in listing order, e.g. {"6001": {"FD01": null}}.

Commands: 00 A4 08 04 (select by path from the MF), 00 A4 00 04 (first entry
of the current directory), 00 A4 00 06 with a file id (entry after it),
00 A4 03 00 (parent directory), 00 C0 (GET RESPONSE). With --protocol t0 it
behaves as a T=0 card: a command cannot carry data and Le together (6700),
case-2 answers of another length give 6Cxx, and answers to data commands wait
for GET RESPONSE (61xx).

It prints "connected" once its connection to vpcd is made (vpcd takes it
from the listening socket when pcscd next polls the reader), writes every
command and answer in hex to --log, and runs until vpcd closes the link.
"""
import argparse
import json
import socket
import struct
import sys
import time

ATR = {"t0": bytes.fromhex("3B021450"), "t1": bytes.fromhex("3B800181")}
OK = b"\x90\x00"
NOT_FOUND = b"\x6a\x82"


class Card:
    def __init__(self, tree, protocol):
        self.tree = tree
        self.protocol = protocol
        self.current = []  # path of the current directory from the MF
        self.pending = b""  # answer data waiting for GET RESPONSE

    def directory(self, path):
        node = self.tree
        for file_id in path:
            if not isinstance(node, dict) or file_id not in node:
                return None
            node = node[file_id]
        return node

    @staticmethod
    def fcp(file_id, node):
        is_dir = isinstance(node, dict)
        descriptor = b"\x82\x01" + (b"\x38" if is_dir else b"\x01")
        size = b"" if is_dir else b"\x80\x02\x00\x20"
        body = size + descriptor + b"\x83\x02" + bytes.fromhex(file_id) + b"\x8a\x01\x05"
        return b"\x62" + bytes([len(body)]) + body

    def answer_data(self, data, le):
        """Answers a command that returns data, as the protocol allows."""
        if self.protocol == "t0":
            if le is None:  # data command: the answer waits for GET RESPONSE
                self.pending = data
                return b"\x61" + bytes([len(data)])
            if (le or 256) != len(data):
                return b"\x6c" + bytes([len(data)])
        return data + OK

    def enter(self, path, file_id):
        node = self.directory(path)[file_id]
        if isinstance(node, dict):
            self.current = path + [file_id]
        return node

    def process(self, apdu):
        if len(apdu) < 4:
            return b"\x67\x00"
        cla, ins, p1, p2 = apdu[:4]
        body = apdu[4:]
        lc, data, le = 0, b"", None
        if len(body) == 1:
            le = body[0]
        elif len(body) > 1:
            lc = body[0]
            data = body[1:1 + lc]
            rest = body[1 + lc:]
            if len(data) != lc or len(rest) > 1:
                return b"\x67\x00"
            le = rest[0] if rest else None
            if self.protocol == "t0" and le is not None:
                return b"\x67\x00"  # T=0 never carries data and Le together
        if cla != 0:
            return b"\x6e\x00"
        if ins == 0xC0:
            if not self.pending:
                return b"\x69\x85"
            out, self.pending = self.pending[:le or 256], self.pending[le or 256:]
            return out + (b"\x61" + bytes([len(self.pending)]) if self.pending else OK)
        if ins != 0xA4:
            return b"\x6d\x00"
        if p1 == 0x08:
            ids = [data[i:i + 2].hex().upper() for i in range(0, len(data), 2)]
            if not ids or self.directory(ids[:-1]) is None or ids[-1] not in self.directory(ids[:-1]):
                return NOT_FOUND
            node = self.enter(ids[:-1], ids[-1])
            if not isinstance(node, dict):
                self.current = ids[:-1]
            fcp = self.fcp(ids[-1], node)
            return self.answer_data(fcp, le) if (le is not None or self.protocol == "t0") else OK
        if p1 == 0x03:
            if not self.current:
                return NOT_FOUND
            self.current = self.current[:-1]
            return OK
        if p1 == 0x00 and p2 in (0x04, 0x06):
            entries = list(self.directory(self.current).keys())
            if p2 == 0x06:
                after = data.hex().upper()
                if after not in entries:
                    return NOT_FOUND
                entries = entries[entries.index(after) + 1:]
            if not entries:
                return NOT_FOUND
            path = list(self.current)
            reply = self.answer_data(self.fcp(entries[0], self.directory(path)[entries[0]]), le)
            if reply[-2:] == OK or reply[0] == 0x61:  # a wrong Le selects nothing
                self.enter(path, entries[0])
            return reply
        return b"\x6a\x86"


def receive(link, size):
    data = b""
    while len(data) < size:
        chunk = link.recv(size - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", required=True, help="file tree as JSON text")
    parser.add_argument("--protocol", choices=("t0", "t1"), default="t1")
    parser.add_argument("--port", type=int, default=35963)
    parser.add_argument("--log")
    args = parser.parse_args()

    card = Card(json.loads(args.tree), args.protocol)
    log = open(args.log, "a", buffering=1) if args.log else None
    # vpcd takes one connection at a time and accepts it only when pcscd next
    # polls the reader: until then a connection attempt may go unanswered.
    deadline = time.monotonic() + 60
    while True:
        try:
            link = socket.create_connection(("127.0.0.1", args.port), timeout=1)
            link.settimeout(None)
            break
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)
    # One write, so that a reader never sees half the line (print() writes
    # the text and its newline apart when stdout is unbuffered).
    sys.stdout.write("connected\n")
    sys.stdout.flush()
    try:
        while True:
            (size,) = struct.unpack(">H", receive(link, 2))
            message = receive(link, size)
            if size == 1:
                if message[0] == 4:
                    reply = ATR[args.protocol]
                else:
                    if message[0] in (0, 2):
                        card.current, card.pending = [], b""
                    continue
            else:
                reply = card.process(message)
                if log:
                    log.write(message.hex().upper() + " -> " + reply.hex().upper() + "\n")
            link.sendall(struct.pack(">H", len(reply)) + reply)
    except (EOFError, ConnectionError):
        return 0


if __name__ == "__main__":
    sys.exit(main())
