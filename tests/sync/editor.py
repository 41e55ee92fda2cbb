#!/usr/bin/env python3
"""A scripted sync editor: the editor's side of the sync protocol over
127.0.0.1, for tests of the demo's side.

    editor.py --tracks NAME[,NAME...] --save-base DIR/BASE

Listens on a free port of 127.0.0.1 and prints "port N" first. Then it
plays one session against the demo that connects, in this order:

 1. greeting both ways; the names asked for must be the names given;
 2. key edits (two keys, a third set and deleted), pause, the editor's
    row 16, save: the files the demo saves must hold exactly the keys sent;
 3. play: the demo must tell a row past 16; then the editor goes away;
 4. the demo connects again and asks for the names again; pause, row 4,
    a key sent in two pieces, then a message of an unknown command, after
    which the demo must close the connection;
 5. a third connection, half a message, and the editor goes away.

Each step prints a line; a failure prints "FAIL ..." and the exit status
is 1. Every wait is bounded (--timeout seconds).
"""
import argparse
import socket
import struct
import sys
import time

DEMO_GREETING = b"hello, synctracker!"
EDITOR_GREETING = b"hello, demo!"
SET_KEY, DELETE_KEY, GET_TRACK, SET_ROW, PAUSE, SAVE_TRACKS = range(6)


class Failure(Exception):
    pass


def track_path(base, name):
    """The demo's file of a track: characters other than letters, digits
    and "_-." written as -XX."""
    out = []
    for byte in name.encode():
        c = chr(byte)
        out.append(c if c.isascii() and (c.isalnum() or c in "_-.") else "-%02x" % byte)
    return base + "_" + "".join(out) + ".track"


def track_bytes(keys):
    """The binary track layout: u32 count, then row, float, interpolation, little-endian."""
    data = struct.pack("<I", len(keys))
    for row in sorted(keys):
        value, interpolation = keys[row]
        data += struct.pack("<IfB", row, value, interpolation)
    return data


class Connection:
    def __init__(self, sock, timeout):
        self.sock = sock
        self.sock.settimeout(timeout)

    def read_exactly(self, size):
        data = b""
        while len(data) < size:
            piece = self.sock.recv(size - len(data))
            if not piece:
                raise Failure("the demo closed the connection after %d of %d bytes" % (len(data), size))
            data += piece
        return data

    def greet(self):
        got = self.read_exactly(len(DEMO_GREETING))
        if got != DEMO_GREETING:
            raise Failure("greeting %r" % got)
        self.sock.sendall(EDITOR_GREETING)

    def read_message(self):
        command = self.read_exactly(1)[0]
        if command == GET_TRACK:
            (length,) = struct.unpack(">I", self.read_exactly(4))
            return command, self.read_exactly(length).decode()
        if command == SET_ROW:
            return command, struct.unpack(">I", self.read_exactly(4))[0]
        raise Failure("the demo sent command %d" % command)

    def read_names(self, count):
        names = []
        while len(names) < count:
            command, name = self.read_message()
            if command != GET_TRACK:
                raise Failure("expected a track name, got command %d" % command)
            names.append(name)
        return names

    def read_row_past(self, row):
        """Rows the demo tells, read until one past the given row."""
        while True:
            command, told = self.read_message()
            if command != SET_ROW:
                raise Failure("expected a row, got command %d" % command)
            if told > row:
                return told

    def closed_by_demo(self):
        """True when the demo closes its end (bounded by the timeout)."""
        try:
            while True:
                if not self.sock.recv(64):
                    return True
        except (ConnectionResetError, BrokenPipeError):
            return True

    def send(self, data):
        self.sock.sendall(data)


def set_key(track, row, value, interpolation):
    return struct.pack(">BIIfB", SET_KEY, track, row, value, interpolation)


def delete_key(track, row):
    return struct.pack(">BII", DELETE_KEY, track, row)


def set_row(row):
    return struct.pack(">BI", SET_ROW, row)


def pause(paused):
    return struct.pack(">BB", PAUSE, 1 if paused else 0)


def wait_for_file(path, want, timeout):
    """True once the file holds the bytes (polled, bounded by the timeout)."""
    until = time.monotonic() + timeout
    while time.monotonic() < until:
        try:
            with open(path, "rb") as f:
                if f.read() == want:
                    return True
        except OSError:
            pass
        time.sleep(0.01)
    return False


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok", what, flush=True)


def session(server, names, base, timeout):
    accept = lambda: Connection(server.accept()[0], timeout)

    # 1 and 2: greeting, names, edits, row, pause, save.
    c = accept()
    c.greet()
    check(c.read_names(len(names)) == names, "names asked for: " + ",".join(names))
    sent = [dict() for _ in names]
    edits = [(0, 0, 1.0, 1), (0, 32, 3.0, 0), (1, 8, 5.0, 2), (1, 9, 6.0, 3)]
    for track, row, value, interpolation in edits:
        c.send(set_key(track, row, value, interpolation))
        sent[track][row] = (value, interpolation)
    c.send(delete_key(1, 9))
    del sent[1][9]
    c.send(pause(True) + set_row(16) + bytes([SAVE_TRACKS]))
    for track, name in enumerate(names):
        path = track_path(base, name)
        want = track_bytes(sent[track])
        check(wait_for_file(path, want, timeout), "saved as sent: " + path)

    # 3: play from the row, the demo tells its rows, the editor goes away.
    c.send(pause(False))
    check(c.read_row_past(16) > 16, "the playing demo tells its row")
    c.sock.close()

    # 4: reconnect; pause; a key in two pieces; an unknown command.
    c = accept()
    c.greet()
    check(c.read_names(len(names)) == names, "names asked for again after a reconnect")
    key = set_key(0, 4, 2.0, 0)
    c.send(pause(True) + set_row(4) + key[:6])
    c.send(key[6:])
    c.send(bytes([9, 0, 0, 0, 0]))
    check(c.closed_by_demo(), "the demo closes after a message it does not understand")
    c.sock.close()

    # 5: a cut message, then gone.
    c = accept()
    c.greet()
    c.read_names(len(names))
    c.send(set_key(0, 40, 7.0, 0)[:7])
    c.sock.close()
    print("ok cut message sent and gone", flush=True)


def main():
    parser = argparse.ArgumentParser(description="A scripted sync editor for tests of the demo's side.")
    parser.add_argument("--tracks", required=True, help="the track names the demo asks for, comma-separated")
    parser.add_argument("--save-base", required=True, help="DIR/BASE of the track files the demo saves")
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds for each wait")
    args = parser.parse_args()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(args.timeout)
    print("port", server.getsockname()[1], flush=True)
    try:
        session(server, args.tracks.split(","), args.save_base, args.timeout)
    except (Failure, OSError) as e:
        print("FAIL", e, flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
