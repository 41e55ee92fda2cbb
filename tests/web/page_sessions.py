#!/usr/bin/env python3
"""The page driven as a viewer drives it, through Chromium's DevTools
protocol: real mouse and key events, the canvas read back.

  page_sessions.py WEB_DIR MG_CAPTURE
  page_sessions.py WEB_DIR --frame-times FROM TO [RATE...]   (a measurement, no test)

served: every file of the page comes as it is without Accept-Encoding,
       and as gzip or brotli when the request names them, each with its
       content type and a tag a repeated request is answered 304 by;
       prints each file's size raw, as gzip and as brotli.
click: the page waits for its start button; a trusted click on it starts
       the music (the audio context runs, the worklet reports) and the
       show, and both advance with the clock. What the first visit
       transferred until then is printed, file by file.
dev:   ?dev plays the player: Space pauses picture and music, the seek
       keys move the paused show as the native player does, the frame at
       1 s under the overlay is mg-capture's, the overlay only darkens its
       boxes and writes white text into them, and a data file changed on
       the server is loaded again (a bad one leaves its message).
show:  ?dev&show=NAME plays a show file of the server, taken again when
       saved there.
tracks: ?dev&show=sync-example, a show whose numbers follow tracks:
       the track files come beside it and the frame at 10 s is
       mg-capture's.
Prints one line per check; exits 1 when one fails.

--frame-times plays the page live from FROM seconds (?start) and prints
how long each display frame's work took (the whole requestAnimationFrame
callback: keys, the frame drawn, its RGBA copy and putImageData) over
the frames shown from FROM to TO, once for each CPU slow-down RATE
(Chromium's Emulation.setCPUThrottlingRate; 1 when none is given).
"""
import base64
import gzip
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import zlib

failures = 0
# On a busy machine (a parallel build, two cores) the page loads, starts and
# answers slowly: every wait is on a condition, with this limit or more.
LIMIT = 60


def check(ok, text):
    global failures
    print(("ok   " if ok else "FAIL ") + text, flush=True)
    if not ok:
        failures += 1
    return ok


def poll(condition, seconds, what):
    """Whether condition() became true within seconds; says what it waited
    for when it gives up. A condition that raises counts as not yet."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            if condition():
                return True
        except OSError:
            pass
        time.sleep(0.05)
    print(f'     (page_sessions: gave up after {seconds} s waiting for {what})', flush=True)
    return False


# ---- a WebSocket client, as much as the DevTools protocol needs ----

class WebSocket:
    def __init__(self, url):
        rest = url.split('://', 1)[1]
        address, path = rest.split('/', 1)
        host, port = address.split(':')
        self.sock = socket.create_connection((host, int(port)), timeout=60)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f'GET /{path} HTTP/1.1\r\nHost: {address}\r\nUpgrade: websocket\r\n'
                           f'Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n'
                           'Sec-WebSocket-Version: 13\r\n\r\n').encode())
        self.buffer = b''
        while b'\r\n\r\n' not in self.buffer:
            self.buffer += self.sock.recv(4096)
        head, self.buffer = self.buffer.split(b'\r\n\r\n', 1)
        if b' 101 ' not in head.split(b'\r\n')[0]:
            raise RuntimeError('no WebSocket: ' + head.decode(errors='replace'))

    def _take(self, n):
        while len(self.buffer) < n:
            piece = self.sock.recv(1 << 16)
            if not piece:
                raise RuntimeError('the browser closed the connection')
            self.buffer += piece
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def send(self, text):
        data = text.encode()
        n = len(data)
        if n < 126:
            header = struct.pack('!BB', 0x81, 0x80 | n)
        elif n < 65536:
            header = struct.pack('!BBH', 0x81, 0x80 | 126, n)
        else:
            header = struct.pack('!BBQ', 0x81, 0x80 | 127, n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i & 3] for i, b in enumerate(data))
        self.sock.sendall(header + mask + masked)

    def receive(self):
        message = b''
        while True:
            first, second = self._take(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack('!H', self._take(2))[0]
            elif n == 127:
                n = struct.unpack('!Q', self._take(8))[0]
            payload = self._take(n)
            opcode = first & 0x0F
            if opcode == 8:
                raise RuntimeError('the browser closed the connection')
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode()


class Browser:
    """Headless Chromium with one page, driven over the DevTools protocol."""

    def __init__(self, flags=()):
        self.profile = tempfile.mkdtemp()
        command = ['chromium', '--headless=new', '--disable-gpu', '--no-first-run',
                   '--disable-background-networking', '--disable-component-update', '--disable-sync',
                   '--remote-debugging-port=0', '--user-data-dir=' + self.profile, *flags]
        if os.getuid() == 0:
            command.append('--no-sandbox')  # Chromium's sandbox refuses to run as root
        self.process = subprocess.Popen(command + ['about:blank'], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, 'DevToolsActivePort')
        if not poll(lambda: os.path.exists(port_file) and open(port_file).read().count('\n') >= 1,
                    2 * LIMIT, 'Chromium to write its DevTools port'):
            raise RuntimeError('Chromium did not start')
        port = open(port_file).read().split('\n')[0]
        pages = []

        def page_listed():
            nonlocal pages
            targets = json.load(urllib.request.urlopen(f'http://127.0.0.1:{port}/json/list'))
            pages = [t for t in targets if t['type'] == 'page']
            return bool(pages)
        if not poll(page_listed, LIMIT, 'Chromium to list its page'):
            raise RuntimeError('Chromium has no page')
        self.ws = WebSocket(pages[0]['webSocketDebuggerUrl'])
        self.next_id = 0
        self.events = []  # the protocol's events, read while waiting for replies

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        while True:
            reply = json.loads(self.ws.receive())
            if 'method' in reply:
                self.events.append(reply)
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise RuntimeError(f'{method}: {reply["error"]}')
                return reply.get('result', {})

    def value(self, expression):
        result = self.call('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    def wait_for(self, expression, seconds):
        """Whether expression became true within seconds. One that throws
        counts as not yet: a page just navigated to may not have its
        elements (or its script's globals) yet; the last error is printed
        if it never does."""
        deadline = time.time() + seconds
        error = None
        while time.time() < deadline:
            try:
                if self.value(expression):
                    return True
                error = None
            except RuntimeError as e:
                error = e
            time.sleep(0.05)
        shown = expression if len(expression) < 160 else expression[:160] + '...'
        print(f'     (page_sessions: gave up after {seconds} s waiting for: {shown})', flush=True)
        if error:
            print(f'     (last error: {error})', flush=True)
        return False

    def click(self, element_id):
        box = self.value(f"(() => {{ const r = document.getElementById('{element_id}')"
                         ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ('mousePressed', 'mouseReleased'):
            self.call('Input.dispatchMouseEvent', type=kind, x=box[0], y=box[1], button='left', clickCount=1)

    def key(self, code, name):
        for kind in ('rawKeyDown', 'keyUp'):
            self.call('Input.dispatchKeyEvent', type=kind, windowsVirtualKeyCode=code,
                      nativeVirtualKeyCode=code, key=name, code=name)

    def canvas(self):
        """The canvas as RGB bytes, 320x240, read after the next frame."""
        text = self.value("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {"
                          " const d = document.getElementById('screen').getContext('2d')"
                          ".getImageData(0, 0, 320, 240).data; let s = '';"
                          " for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
                          " done(btoa(s)); })))")
        return base64.b64decode(text)

    def close(self):
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def read_png_rgb(path):
    """An 8-bit RGB or RGBA PNG (as mg-capture writes them) as RGB bytes."""
    data = open(path, 'rb').read()
    at, idat, width, height, channels = 8, b'', 0, 0, 3
    while at < len(data):
        n, kind = struct.unpack('!I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('!IIBB', body[:10])
            assert depth == 8 and colour in (2, 6), 'an 8-bit RGB or RGBA picture'
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if channels == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
        previous = line
    return b''.join(rows)


# ---- the sessions ----

def start_show(page, url):
    page.call('Page.navigate', url=url)
    if not check(page.wait_for("document.getElementById('start').textContent === 'Start the show'"
                               " && !document.getElementById('start').disabled", 60),
                 'the start button is ready'):
        return False
    page.click('start')
    return check(page.wait_for('window.mgState.frames > 10', LIMIT), 'a click on the button starts the show')


# The files of the page and the content type each is served with.
PAGE_FILES = {
    'index.html': 'text/html; charset=utf-8',
    'page.js': 'text/javascript; charset=utf-8',
    'morrowglint.js': 'text/javascript; charset=utf-8',
    'morrowglint.wasm': 'application/wasm',
    'morrowglint.data': 'application/octet-stream',
    'morrowglint.data.js': 'text/javascript; charset=utf-8',
    'chiptune3.js': 'text/javascript; charset=utf-8',
    'chiptune3.worklet.js': 'text/javascript; charset=utf-8',
    'libopenmpt.worklet.js': 'text/javascript; charset=utf-8',
}


def fetch(url, headers):
    """(status, headers, body) of a GET; urllib sends no Accept-Encoding of its own."""
    try:
        with urllib.request.urlopen(urllib.request.Request(url, headers=headers)) as r:
            return r.status, r.headers, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


def served_session(base, web_dir):
    has_brotli = shutil.which('brotli') is not None
    print(f'     {"file":24} {"raw":>10} {"gzip":>10} {"brotli":>10}', flush=True)
    for name, kind in PAGE_FILES.items():
        raw = open(os.path.join(web_dir, name), 'rb').read()
        sizes = {}
        for accept, coding in [(None, None), ('gzip', 'gzip'), ('gzip, deflate, br, zstd', 'br')]:
            if coding == 'br' and not os.path.exists(os.path.join(web_dir, name + '.br')):
                continue  # built without the brotli program
            status, headers, body = fetch(f'{base}/{name}', {'Accept-Encoding': accept} if accept else {})
            if coding == 'gzip':
                decoded = gzip.decompress(body) if headers.get('Content-Encoding') == 'gzip' else None
            elif coding == 'br':  # decoded when the brotli program is there to do it
                decoded = subprocess.run(['brotli', '-d', '-c'], input=body, capture_output=True).stdout \
                    if has_brotli else raw
            else:
                decoded = body
            check(status == 200 and headers.get('Content-Encoding') == coding and decoded == raw
                  and headers.get('Content-Type') == kind
                  and headers.get('Vary') == 'Accept-Encoding' and headers.get('Cache-Control') == 'no-cache'
                  and int(headers.get('Content-Length')) == len(body),
                  f'{name} asked {"with " + repr(accept) if accept else "without Accept-Encoding"}: {status},'
                  f' {headers.get("Content-Encoding") or "as it is"}, {headers.get("Content-Type")}, {len(body)} bytes')
            tag = headers.get('ETag')
            again, _, rest = fetch(f'{base}/{name}', {'If-None-Match': tag, **({'Accept-Encoding': accept} if accept else {})})
            if again != 304 or rest:
                check(False, f'{name}: asked again with its tag {tag}: {again}, {len(rest)} bytes')
            sizes[coding] = len(body)
        print(f'     {name:24} {sizes[None]:10} {sizes["gzip"]:10} {sizes.get("br", "-"):>10}', flush=True)
    print(f'     {"together":24} {sum(os.path.getsize(os.path.join(web_dir, n)) for n in PAGE_FILES):10}'
          f' {sum(os.path.getsize(os.path.join(web_dir, n + ".gz")) for n in PAGE_FILES):10}', flush=True)


def transfers(events):
    """Bytes on the wire and the coding of each file a page loaded, from the Network events."""
    urls, codings, sizes = {}, {}, {}
    for e in events:
        p = e.get('params', {})
        if e['method'] == 'Network.responseReceived':
            urls[p['requestId']] = p['response']['url'].split('?')[0].rsplit('/', 1)[-1]
            codings[p['requestId']] = {k.lower(): v for k, v in p['response']['headers'].items()}.get(
                'content-encoding', 'none')
        elif e['method'] == 'Network.loadingFinished':
            sizes[p['requestId']] = p['encodedDataLength']
    return [(urls[r], codings.get(r), sizes[r]) for r in sizes if r in urls]


def click_session(base, server):
    with open(server.log_path) as f:
        first_line = len(f.read().splitlines())
    page = Browser()
    try:
        page.call('Network.enable')
        page.call('Page.navigate', url=base + '/index.html')
        if not check(page.wait_for("!document.getElementById('start').disabled", 60), 'the start button is ready'):
            return
        time.sleep(1.0)
        waiting = page.value("[window.mgState.frames, !!window.Module.mgMusic, document.getElementById('start').hidden]")
        check(waiting == [0, False, False], f'before the click nothing plays (frames, music, button hidden: {waiting})')
        page.click('start')
        if not check(page.wait_for('window.mgState.frames > 0', LIMIT), 'the click starts the show'):
            return
        sample = ("(() => { const m = window.Module.mgMusic; return [performance.now() / 1000,"
                  " window.mgState.frames, window.mgState.elapsedMs / 1000, m ? m.seconds() : -1,"
                  " m ? m.player.context.state : 'none', m ? m.reportedAt > 0 : false]; })()")
        page.wait_for('window.Module.mgMusic && window.Module.mgMusic.reportedAt > 0', LIMIT)
        first = page.value(sample)
        time.sleep(3.0)
        last = page.value(sample)
        real = last[0] - first[0]
        check(last[4] == 'running' and last[5],
              f'the click let the sound start: audio context {last[4]}, the worklet reports: {last[5]}')
        # Bounds for a busy machine: the music and the timeline run with the
        # clock, and frames keep coming.
        check(abs((last[3] - first[3]) - real) < 0.3 * real,
              f'the music advanced {last[3] - first[3]:.3f} s in {real:.3f} s')
        check(abs((last[2] - first[2]) - real) < 0.3 * real,
              f'the timeline advanced {last[2] - first[2]:.3f} s in {real:.3f} s')
        check(last[1] - first[1] >= 5 * real, f'{last[1] - first[1]} frames in {real:.3f} s')
        # The bodies the server sent (the worklet's files too, which the
        # page's Network events leave out), the codings as the page saw them.
        sent = served_bytes(server, first_line)
        for name, size in sent:
            print(f'     first visit: {name:24} {size:10} bytes', flush=True)
        total = sum(size for _, size in sent)
        codings = {name: coding for name, coding, _ in transfers(page.events)}
        check(all(codings.get(name, 'br') in ('br', 'gzip') for name in PAGE_FILES)
              and set(PAGE_FILES) <= {name for name, _ in sent},
              f'the first visit transferred {total} bytes ({total / 1e6:.2f} MB) of bodies, every file of'
              f' the page compressed ({", ".join(f"{n}: {c}" for n, c in codings.items() if n in PAGE_FILES)})')
    finally:
        page.close()


def changed_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def overlay_check(shown, picture):
    """Every pixel is the picture's, the picture darkened by the boxes'
    alpha (0xB0), or the text's white; the changes keep to the top rows."""
    keep = 255 - 0xB0
    boxes = text = other = 0
    lowest = -1
    for p in range(320 * 240):
        s, q = shown[3 * p:3 * p + 3], picture[3 * p:3 * p + 3]
        if s == q:
            continue
        lowest = max(lowest, p // 320)
        if s == b'\xff\xff\xff':
            text += 1
        elif all(abs(s[c] - (q[c] * keep + 127) // 255) <= 1 for c in range(3)):
            boxes += 1
        else:
            other += 1
    check(other == 0 and boxes > 2000 and text > 300 and 20 < lowest < 240,
          f'the overlay darkens {boxes} pixels and writes {text} of text in rows 0 to {lowest};'
          f' {other} pixels are neither')


def dev_session(base, site, data_dir, capture, work):
    page = Browser(['--autoplay-policy=no-user-gesture-required'])
    try:
        if not start_show(page, base + '/index.html?dev'):
            return
        shown = 'window.mgState.shownMs.toFixed(3)'
        page.key(32, ' ')
        check(page.wait_for('window.mgState.paused', LIMIT), 'Space pauses')
        before = page.value(f'[{shown}, window.mgState.frames, window.Module.mgMusic.seconds()]')
        page.wait_for(f'window.mgState.frames >= {before[1] + 10}', LIMIT)
        after = page.value(f'[{shown}, window.mgState.frames, window.Module.mgMusic.seconds()]')
        check(before[0] == after[0] and before[2] == after[2] and after[1] > before[1],
              f'paused, the frame ({after[0]} ms) and the music ({after[2]:.3f} s) stand while the page'
              f' presents ({after[1] - before[1]} frames)')
        # The native player's table of keys and the frame each shows; the
        # music (held) goes along, so the overlay names the bar there.
        bars = {}
        for name, code, ms in [('Home', 36, '0.000'), ('ArrowRight', 39, '1000.000'), ('Period', 190, '1016.667'),
                               ('Comma', 188, '1000.000'), ('PageDown', 34, '11000.000'),
                               ('PageUp', 33, '1000.000'), ('ArrowLeft', 37, '0.000')]:
            page.key(code, name)
            check(page.wait_for(f"{shown} === '{ms}'", LIMIT), f'{name}: the frame at {page.value(shown)} ms ({ms})')
            time.sleep(0.1)
            bars.setdefault(ms, set()).add(page.value('window.Module.mgMusic.order'))
        check(all(len(b) == 1 for b in bars.values()) and bars['0.000'] != bars['11000.000'],
              f'the music goes along: its bar at each place {bars}')
        # Play, pause, then step on and back: 1/60 s from the paused frame
        # each, whatever time the live clock paused at.
        page.key(32, ' ')
        check(page.wait_for('!window.mgState.paused && window.mgState.shownMs > 500', 10), 'Space plays on from 0')
        page.key(32, ' ')
        check(page.wait_for('window.mgState.paused', 5), 'Space pauses again')
        time.sleep(0.2)
        paused_at = page.value('window.mgState.shownMs')
        for name, code, frames in [('Period', 190, 1), ('Period', 190, 2), ('Comma', 188, 1), ('Comma', 188, 0)]:
            want = paused_at + frames * 1000 / 60
            page.key(code, name)
            check(page.wait_for(f'Math.abs(window.mgState.shownMs - {want}) < 0.002', 20),
                  f'after playing, {name}: the frame at {page.value("window.mgState.shownMs"):.3f} ms ({want:.3f})')
        page.key(36, 'Home')
        page.wait_for(f"{shown} === '0.000'", 20)
        page.key(39, 'ArrowRight')
        page.wait_for(f"{shown} === '1000.000'", LIMIT)
        with_overlay = page.canvas()
        subprocess.run([capture, '--data', data_dir, '--start', '1', '--end', '1.01', '--png',
                        os.path.join(work, 'capture')], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        expected = read_png_rgb(os.path.join(work, 'capture', 'frame-000060.png'))
        page.key(9, 'Tab')
        page.wait_for(f'{SCREEN_HASH} !== {canvas_hash(with_overlay)}', LIMIT)
        picture = page.canvas()
        page.key(9, 'Tab')
        page.wait_for(f'{SCREEN_HASH} === {canvas_hash(with_overlay)}', LIMIT)
        check(picture == expected, f"Tab hides the overlay: the frame at 1 s is mg-capture's frame 60"
                                   f' ({changed_pixels(picture, expected)} pixels differ)')
        overlay_check(with_overlay, picture)

        # Reload: the logo wave's picture with a scaled quantisation table
        # (a valid JPEG that decodes brighter), then cut short, then put back.
        served = os.path.join(site, 'data', 'vavudu.jpg')
        original = open(served, 'rb').read()
        brighter = bytearray(original)
        table = brighter.find(b'\xff\xdb') + 5
        brighter[table] = min(255, brighter[table] * 2)
        time.sleep(1.1)  # the server's dates count seconds
        open(served, 'wb').write(brighter)
        t0 = time.time()
        changed = page.wait_for(f'{SCREEN_HASH} !== {canvas_hash(with_overlay)}', LIMIT)
        check(changed, f'a changed picture on the server shows after {time.time() - t0:.1f} s')
        open(served, 'wb').write(original[:400])
        check(page.wait_for("window.mgState.messages.some((m) => m.startsWith('vavudu.jpg: '))", LIMIT),
              f'a damaged one keeps the old and says why: {page.value("window.mgState.messages")}')
        time.sleep(1.1)
        open(served, 'wb').write(original)
        check(page.wait_for('window.mgState.messages.length === 0', LIMIT), 'the message goes once the file is fixed')
        page.key(32, ' ')
        check(page.wait_for('!window.mgState.paused && window.mgState.shownMs > 1500', LIMIT), 'Space plays on')
        heard = page.value('[window.mgState.shownMs / 1000, window.Module.mgMusic.seconds()]')
        check(abs(heard[1] - heard[0]) < 0.1,
              f'from where the keys left it: the frame at {heard[0]:.3f} s, the music at {heard[1]:.3f} s')
    finally:
        page.close()


# The page's canvas hashed as canvas_hash does, in the page.
SCREEN_HASH = ("(() => { const d = document.getElementById('screen').getContext('2d')"
               ".getImageData(0, 0, 320, 240).data; let h = 0;"
               " for (let i = 0; i < d.length; i++) h = (Math.imul(h, 31) + d[i]) >>> 0;"
               " return h; })()")


def paused_frame_is_captured(page, what, keys, seconds, capture, data_dir, show, folder):
    """Pauses the show, goes to its start and by the keys to `seconds`,
    hides the overlay and checks that the canvas is mg-capture's frame
    there (60 frames a second); returns the canvas."""
    shown = 'window.mgState.shownMs.toFixed(3)'
    page.key(32, ' ')
    check(page.wait_for('window.mgState.paused', 5), f'{what} plays; Space pauses')
    page.key(36, 'Home')
    page.wait_for(f"{shown} === '0.000'", 20)
    for code, name in keys:
        page.key(code, name)
    check(page.wait_for(f"{shown} === '{seconds * 1000:.3f}'", 20), f'the frame at {seconds} s ({page.value(shown)} ms)')
    page.key(9, 'Tab')
    time.sleep(0.2)
    picture = page.canvas()
    subprocess.run([capture, '--data', data_dir, '--show', show, '--start', str(seconds), '--end',
                    f'{seconds + 0.01}', '--png', folder], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    frame = seconds * 60
    expected = read_png_rgb(os.path.join(folder, f'frame-{frame:06d}.png'))
    check(picture == expected, f"the frame at {seconds} s of {what} is mg-capture's frame {frame}"
                               f' ({changed_pixels(picture, expected)} pixels differ)')
    return picture


def show_session(base, site, data_dir, capture, work):
    page = Browser(['--autoplay-policy=no-user-gesture-required'])
    try:
        served = os.path.join(site, 'shows', 'page.toml')
        # The tutorial as it is (its flash has a window in bars), in a file
        # of its own that the session can change on the server.
        open(served, 'w').write(open(os.path.join(site, 'shows', 'tutorial.toml')).read())
        if not start_show(page, base + '/index.html?dev&show=page'):
            return
        shown = 'window.mgState.shownMs.toFixed(3)'
        picture = paused_frame_is_captured(page, 'the show file', [(34, 'PageDown'), (39, 'ArrowRight')], 11,
                                           capture, data_dir, served, os.path.join(work, 'show-capture'))
        original = open(served).read()
        time.sleep(1.1)  # the server's dates count seconds
        open(served, 'w').write(original.replace('name = "world"\nkind = "scene"\nfiles = ["SCENA1"]\n'
                                                 'window = { section = "tunnel" }',
                                                 'name = "world"\nkind = "scene"\nfiles = ["SCENA1"]\n'
                                                 'window = { section = "tunnel", from = 0.5 }'))
        t0 = time.time()
        changed = page.wait_for(f"(() => {{ const d = document.getElementById('screen').getContext('2d')"
                                f".getImageData(0, 0, 320, 240).data; let h = 0;"
                                f" for (let i = 0; i < d.length; i++) h = (Math.imul(h, 31) + d[i]) >>> 0;"
                                f" return h; }})() !== {canvas_hash(picture)}", 10)
        check(changed and page.value(shown) == '11000.000',
              f'a show file saved on the server is taken at the same place after {time.time() - t0:.1f} s')
        time.sleep(1.1)
        open(served, 'w').write(original.replace('mode = 70,', 'mode = 700,'))
        check(page.wait_for("window.mgState.messages.some((m) => m.includes('page.toml:')"
                            " && m.includes('params.mode: 700 is outside'))", 10),
              f'a faulty one keeps the show and says where: {page.value("window.mgState.messages")}')
        time.sleep(1.1)
        open(served, 'w').write(original)
        check(page.wait_for('window.mgState.messages.length === 0', 10), 'the message goes once the file is mended')
    finally:
        page.close()


def tracks_session(base, site, data_dir, capture, work):
    """The worked example of tracks: its track files fetched beside it, the
    frame at 10 s (the flash fading, the title at rest, the tunnel's speed
    having followed the bass) mg-capture's frame."""
    page = Browser(['--autoplay-policy=no-user-gesture-required'])
    try:
        if not start_show(page, base + '/index.html?dev&show=sync-example'):
            return
        paused_frame_is_captured(page, 'the show with tracks', [(34, 'PageDown')], 10, capture, data_dir,
                                 os.path.join(site, 'shows', 'sync-example.toml'),
                                 os.path.join(work, 'tracks-capture'))
    finally:
        page.close()


def canvas_hash(rgb):
    """The hash the page computes over its canvas's RGBA bytes."""
    h = 0
    for p in range(320 * 240):
        for v in (*rgb[3 * p:3 * p + 3], 255):
            h = (h * 31 + v) & 0xFFFFFFFF
    return h


def serve(folder):
    """The page's server on a free port, which it names on its first line."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'serve-web.py')
    log = tempfile.NamedTemporaryFile(prefix='serve-web-', suffix='.log', delete=False)
    server = subprocess.Popen([sys.executable, script, '--port', '0', folder], stdout=subprocess.PIPE,
                              stderr=log, text=True)
    server.log_path = log.name  # its request lines
    line = server.stdout.readline().strip()
    if not line.startswith('serving http://'):
        server.kill()
        raise RuntimeError(f'the test server did not start ({line!r})')
    return server, line[len('serving '):].rstrip('/')


def served_bytes(server, first_line):
    """(name, body bytes) of each GET the server answered from its log line first_line on."""
    with open(server.log_path) as f:
        lines = f.read().splitlines()[first_line:]
    sent = []
    for l in lines:
        parts = l.split('"')
        if len(parts) >= 3 and parts[1].startswith('GET '):
            status_size = parts[2].split()
            if len(status_size) == 2 and status_size[1].isdigit():
                sent.append((parts[1].split()[1].split('?')[0].rsplit('/', 1)[-1], int(status_size[1])))
    return sent


def frame_times(base, first, last, rate):
    page = Browser(['--autoplay-policy=no-user-gesture-required'])
    try:
        page.call('Emulation.setCPUThrottlingRate', rate=rate)
        # Every display frame's callback timed, with the show's time it began at.
        page.call('Page.enable')
        page.call('Page.addScriptToEvaluateOnNewDocument', source=(
            'window.mgTimes = []; const raf = window.requestAnimationFrame.bind(window);'
            ' window.requestAnimationFrame = (f) => raf((t) => { const a = performance.now(); f(t);'
            ' const s = window.mgState; if (s) window.mgTimes.push([s.elapsedMs / 1000, performance.now() - a]); });'))
        if not start_show(page, f'{base}/index.html?start={first}'):
            return
        page.wait_for(f'window.mgState.elapsedMs / 1000 >= {last}', last - first + 60)
        times = sorted(t for at, t in page.value('window.mgTimes') if first <= at < last)
        n = len(times)
        print(f'CPU {rate:g}x slower: {n} frames from {first} to {last} s: mean {sum(times) / n:.3f} ms,'
              f' median {times[n // 2]:.3f}, 95th percentile {times[int(n * 0.95)]:.3f}, worst {times[-1]:.3f}',
              flush=True)
    finally:
        page.close()


if __name__ == '__main__':
    web_dir = os.path.abspath(sys.argv[1])
    if sys.argv[2] == '--frame-times':
        server, base = serve(web_dir)
        try:
            for rate in [float(r) for r in sys.argv[5:]] or [1.0]:
                frame_times(base, float(sys.argv[3]), float(sys.argv[4]), rate)
        finally:
            server.kill()
        sys.exit(0)
    capture = os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp()
    # The page's files as built, with a data folder of its own to change.
    base_dir = os.path.join(work, 'site')
    os.mkdir(base_dir)
    for name in os.listdir(web_dir):
        if name not in ('data', 'shows'):
            os.symlink(os.path.join(web_dir, name), os.path.join(base_dir, name))
    shutil.copytree(os.path.realpath(os.path.join(web_dir, 'data')), os.path.join(base_dir, 'data'))
    shutil.copytree(os.path.realpath(os.path.join(web_dir, 'shows')), os.path.join(base_dir, 'shows'))
    server, base = serve(base_dir)
    try:
        print('-- the files as served', flush=True)
        served_session(base, web_dir)
        print('-- the start button', flush=True)
        click_session(base, server)
        print('-- ?dev', flush=True)
        dev_session(base, base_dir, os.path.realpath(os.path.join(web_dir, 'data')), capture, work)
        print('-- ?dev&show=page', flush=True)
        show_session(base, base_dir, os.path.realpath(os.path.join(web_dir, 'data')), capture, work)
        print('-- ?dev&show=sync-example (tracks)', flush=True)
        tracks_session(base, base_dir, os.path.realpath(os.path.join(web_dir, 'data')), capture, work)
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)
