#!/usr/bin/env python3
"""A scripted sync editor: the editor's side of the sync protocol over
127.0.0.1, for tests of the demo's side.

    editor.py --tracks NAME[,NAME...] --save-base DIR/BASE
    editor.py --tracks NAME[,NAME...] --save-base DIR/BASE --player TAP [--row R] [--far-row F]
              [--capture MG_CAPTURE --data DIR --show FILE]

With --player it plays a session against the real player (morrowglint
--sync with MG_PLAYER_TAP=TAP), watching what the player shows through
TAP/state.txt, and compares the paused player's frames with mg-capture's
frames of the saved show (the command after --capture); see
player_session below. Without --player:

listens on a free port of 127.0.0.1 and prints "port N" first. Then it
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
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

# The page's session test reads PNGs already.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from page_sessions import read_png_rgb  # noqa: E402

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


def read_state(tap):
    """The player's TAP/state.txt as a dict ("message" lines in a list)."""
    try:
        with open(tap + "/state.txt") as f:
            text = f.read()
    except OSError:
        return {}
    state = {"message": []}
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        if key == "message":
            state["message"].append(value)
        else:
            state[key] = value
    return state


def wait_state(tap, predicate, timeout, what):
    """The first state the predicate holds for (polled, bounded)."""
    until = time.monotonic() + timeout
    state = {}
    while time.monotonic() < until:
        state = read_state(tap)
        try:
            if state and predicate(state):
                return state
        except (KeyError, ValueError):
            pass
        time.sleep(0.02)
    raise Failure("gave up after %g s waiting for: %s; the player's state: %r" % (timeout, what, state))


class Demo:
    """The demo's messages, read in the background as they come: the names
    asked for, the rows told, and whether it closed its end."""

    def __init__(self, sock, timeout):
        self.sock = sock
        self.timeout = timeout
        self.names, self.rows, self.bad = [], [], None
        self.closed = False
        self.changed = threading.Condition()
        conn = Connection(sock, timeout)
        conn.greet()
        sock.settimeout(None)  # the reader waits for as long as the session lasts
        self.reader = threading.Thread(target=self.read, args=(conn,), daemon=True)
        self.reader.start()

    def read(self, conn):
        try:
            while True:
                command, value = conn.read_message()
                with self.changed:
                    (self.names if command == GET_TRACK else self.rows).append(value)
                    self.changed.notify_all()
        except Failure as e:
            with self.changed:
                if "closed the connection after 0 of" not in str(e):
                    self.bad = str(e)
                self.closed = True
                self.changed.notify_all()
        except OSError:
            with self.changed:
                self.closed = True
                self.changed.notify_all()

    def wait(self, predicate, what):
        with self.changed:
            if not self.changed.wait_for(lambda: predicate(self) or self.bad, self.timeout):
                raise Failure("gave up after %g s waiting for: %s" % (self.timeout, what))
            if self.bad:
                raise Failure(self.bad)

    def send(self, data):
        self.sock.sendall(data)

    def close(self):
        self.sock.close()
        self.reader.join(self.timeout)


def png_frame_hash(path):
    """The player's frame hash of a PNG as mg-capture writes them: FNV-1a
    over every pixel's 0xRRGGBB."""
    rgb = read_png_rgb(path)
    h = 1469598103934665603
    for x in range(0, len(rgb), 3):
        h = ((h ^ (rgb[x] << 16 | rgb[x + 1] << 8 | rgb[x + 2])) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def captured_hash(capture, frame, timeout):
    """mg-capture's frame (60 fps) of the show, played from its start with
    the track files as they are now."""
    out = tempfile.mkdtemp()
    try:
        command = capture + ["--start", repr(frame / 60.0), "--end", repr((frame + 0.5) / 60.0), "--png", out]
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout * 4)
        path = os.path.join(out, "frame-%06d.png" % frame)
        if done.returncode != 0 or not os.path.exists(path):
            raise Failure("mg-capture: %s %s" % (done.stdout, done.stderr))
        return png_frame_hash(path)
    finally:
        shutil.rmtree(out, ignore_errors=True)


def player_session(server, names, base, tap, row, far_row, capture, timeout):
    """The editor against the real player, which plays a show with the
    tracks named and connects at its start. The first track drives an
    effect that carries state from frame to frame (the tunnel's speed),
    the second a picture's position:

     1. no editor listening (the port bound, not listened on): the player
        says so and plays on; then the editor listens and the player, trying
        again by itself, connects: greeting, the names asked for, the row
        told at once and while it plays;
     2. pause; the editor's row: the paused player shows the first frame
        of the row (on the 60 fps grid); a key at row 0 of the first track
        shows in the frame presented with the edit; the picture's key set
        there, then deleted: the frame back to the bit; set again; a save
        (files as sent) and the frame shown is mg-capture's of the saved
        show; the first track edited and the row moved in one go: the
        frame of the new row is mg-capture's again; far on (far_row), an
        edit at row 0 still shows at once;
     3. play: the player tells rows past the editor's; the editor goes: the
        player says so and plays on;
     4. the player connects again and asks again; a save without edits
        writes the same keys (the last values were kept); a message of an
        unknown command: the player closes and says why;
     5. a third connection, half a message, gone: the player plays on.
    """
    shown = lambda s: float(s["shown_ms"])
    frame_of = lambda s: round(shown(s) * 60 / 1000)

    # 1: no editor yet; the player plays its tracks from the files.
    state = wait_state(tap, lambda s: "no editor at 127.0.0.1:" in s["sync_status"], timeout, "no editor reported")
    check(state["sync_link"] == "waiting", "no editor listening: the player says so: " + state["sync_status"])
    start = shown(state)
    wait_state(tap, lambda s: shown(s) > start, timeout, "the show playing on")
    print("ok the show plays on without an editor", flush=True)
    server.listen(1)
    d = Demo(server.accept()[0], timeout)
    d.wait(lambda d: len(d.names) == len(names), "the names")
    check(d.names == names, "names asked for after the player tried again: " + ",".join(names))
    d.wait(lambda d: len(d.rows) >= 1, "the row told at once")
    first = d.rows[0]
    d.wait(lambda d: d.rows[-1] > first, "rows told while playing")
    print("ok the playing player tells its rows: %d, then %d" % (first, d.rows[-1]), flush=True)

    # 2: pause, the editor's row, key edits shown, undone, saved, captured.
    d.send(pause(True))
    wait_state(tap, lambda s: s["paused"] == "1", timeout, "paused by the editor")
    print("ok paused by the editor", flush=True)
    d.send(set_row(row))
    state = wait_state(tap, lambda s: s["row"] == str(row) and s["paused"] == "1", timeout, "the editor's row %d" % row)
    frame = shown(state) * 60 / 1000
    check(abs(frame - round(frame)) < 1e-3, "the paused player on the editor's row %d: the frame at %s ms (frame %d)"
          % (row, state["shown_ms"], round(frame)))
    keys = [file_keys(base, name) for name in names]
    edits = int(state["sync_edits"])

    def edit(data, what):
        nonlocal edits
        before = read_state(tap)
        sent = time.monotonic()
        d.send(data)
        edits += 1
        state = wait_state(tap, lambda s: int(s["sync_edits"]) >= edits, timeout, what)
        return before, state, time.monotonic() - sent

    keys[0][0] = (5.0, 0)
    before, state, took = edit(set_key(0, 0, 5.0, 0), "the first track's edit taken")
    check(state["frame_hash"] != before["frame_hash"] and state["shown_ms"] == before["shown_ms"],
          "a key edit shows in the frame presented with it, the player on its frame (seen %.3f s after sending;"
          " the tap writes every 0.05 s)" % took)
    before, state, _ = edit(set_key(1, row, 1000.0, 0), "the picture's key taken")
    check(state["frame_hash"] != before["frame_hash"], "the picture's key shows")
    _, state, _ = edit(delete_key(1, row), "the deletion taken")
    check(state["frame_hash"] == before["frame_hash"], "the key deleted, the frame is as before to the bit")
    keys[1][row] = (1000.0, 0)
    _, state, _ = edit(set_key(1, row, 1000.0, 0), "the picture's key again")

    def save_and_compare(state, what):
        d.send(bytes([SAVE_TRACKS]))
        for track, name in enumerate(names):
            path = track_path(base, name)
            check(wait_for_file(path, track_bytes(keys[track]), timeout), "saved as sent: " + path)
        if capture:
            got = captured_hash(capture, frame_of(state), timeout)
            check(got == state["frame_hash"], "%s: mg-capture's frame %d of the saved show (%s, the player %s)"
                  % (what, frame_of(state), got, state["frame_hash"]))

    save_and_compare(state, "the paused frame after the edits")
    later = row + 32
    keys[0][0] = (3.0, 0)
    d.send(set_key(0, 0, 3.0, 0) + set_row(later))
    edits += 1
    state = wait_state(tap, lambda s: s["row"] == str(later) and int(s["sync_edits"]) >= edits, timeout,
                       "an edit and the row %d at once" % later)
    save_and_compare(state, "an edit and a row at once")
    # Far past the first row changed, the frame is drawn again from the
    # snapshot before it: the edit still shows at once.
    d.send(set_row(far_row))
    state = wait_state(tap, lambda s: s["row"] == str(far_row), timeout, "the row %d" % far_row)
    keys[0][0] = (4.0, 0)
    before, state, took = edit(set_key(0, 0, 4.0, 0), "an edit far back")
    check(state["frame_hash"] != before["frame_hash"] and state["shown_ms"] == before["shown_ms"],
          "an edit %d frames back shows in the frame presented with it (seen %.3f s after sending)"
          % (frame_of(state), took))

    # 3: play on, rows told past the editor's; the editor goes.
    told = len(d.rows)
    d.send(pause(False))
    wait_state(tap, lambda s: s["paused"] == "0", timeout, "played by the editor")
    d.wait(lambda d: any(r > far_row for r in d.rows[told:]), "rows past %d" % far_row)
    check(True, "played by the editor, the player tells rows past %d" % far_row)
    d.close()
    state = wait_state(tap, lambda s: "has gone" in s["sync_status"], timeout, "the editor gone reported")
    start = shown(state)
    wait_state(tap, lambda s: shown(s) > start, timeout, "the show playing on")
    check(True, "editor gone, the player says so and plays on: " + state["sync_status"])

    # 4: the player connects again by itself; the keys were kept; a message
    # not understood.
    d = Demo(server.accept()[0], timeout)
    d.wait(lambda d: len(d.names) == len(names), "the names again")
    check(d.names == names, "names asked for again after the editor came back")
    path = track_path(base, names[1])
    os.remove(path)
    d.send(pause(True) + bytes([SAVE_TRACKS]))
    check(wait_for_file(path, track_bytes(keys[1]), timeout), "the keys kept after the editor went, saved again")
    d.send(bytes([9, 0, 0, 0, 0]))
    d.wait(lambda d: d.closed, "the player closing")
    state = wait_state(tap, lambda s: "command 9" in s["sync_status"], timeout, "the reason shown")
    check(True, "a message not understood: the player closes and says: " + state["sync_status"])
    d.close()

    # 5: half a message, then gone.
    d = Demo(server.accept()[0], timeout)
    d.wait(lambda d: len(d.names) == len(names), "the names a third time")
    d.send(pause(False) + set_key(0, 40, 7.0, 0)[:7])
    d.close()
    state = wait_state(tap, lambda s: "has gone" in s["sync_status"], timeout, "gone after a cut message")
    start = shown(state)
    wait_state(tap, lambda s: shown(s) > start, timeout, "the show playing on")
    check(True, "a cut message and gone: the player plays on")


INTERPOLATIONS = {"step": 0, "linear": 1, "smooth": 2, "ramp": 3}


def file_keys(base, name):
    """The keys of a track's text file, BASE_NAME.keys, as the show read
    them at its start ({} without the file): "ROW VALUE INTERPOLATION"."""
    keys = {}
    try:
        with open(track_path(base, name)[: -len(".track")] + ".keys") as f:
            for line in f:
                words = line.split("#")[0].split()
                if words:
                    keys[int(words[0])] = (float(words[1]), INTERPOLATIONS[words[2]])
    except OSError:
        pass
    return keys


def main():
    parser = argparse.ArgumentParser(description="A scripted sync editor for tests of the demo's side.")
    parser.add_argument("--tracks", required=True, help="the track names the demo asks for, comma-separated")
    parser.add_argument("--save-base", required=True, help="DIR/BASE of the track files the demo saves")
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds for each wait")
    parser.add_argument("--player", metavar="TAP", help="play the session against the player whose tap is TAP")
    parser.add_argument("--row", type=int, default=64, help="with --player: the row the editor moves the player to")
    parser.add_argument("--far-row", type=int, default=300,
                        help="with --player: a row more than 20 s of the show from its start")
    parser.add_argument("--capture", nargs=argparse.REMAINDER, default=[],
                        help="with --player, last: the mg-capture command line (program, --data, --show) whose frames"
                        " the paused player's must equal")
    args = parser.parse_args()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.settimeout(args.timeout)
    if not args.player:
        server.listen(1)
    print("port", server.getsockname()[1], flush=True)
    try:
        if args.player:
            player_session(server, args.tracks.split(","), args.save_base, args.player, args.row, args.far_row, args.capture,
                           args.timeout)
        else:
            session(server, args.tracks.split(","), args.save_base, args.timeout)
    except (Failure, OSError, subprocess.SubprocessError) as e:
        print("FAIL", e, flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
