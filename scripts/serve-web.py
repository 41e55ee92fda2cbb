#!/usr/bin/env python3
"""Serves the browser page (build/web) on 127.0.0.1.

  scripts/serve-web.py [--port N] [--bind ADDRESS] FOLDER

Each file goes out in the smallest form the browser takes: FILE.br
(brotli) or FILE.gz (gzip), made beside it by scripts/build-web.sh, when
its Accept-Encoding names that coding and the compressed file is not
older than FILE; FILE itself otherwise. Every answer says its content
type (application/wasm for the module, which the browser compiles while
it arrives), Vary: Accept-Encoding, and Cache-Control: no-cache with an
ETag and Last-Modified: the names are fixed, so a browser keeps its copy
and asks again each visit, and an unchanged file comes back as a bodiless
304. Files that change while the page runs (the data folder of ?dev) are
served as they are on disk.

Requests are logged on standard error, one line each, as Python's
http.server logs them, with the bytes of the body sent. Port 0 picks a free port; the line "serving
http://ADDRESS:PORT/" on standard output names it. Ends on Ctrl+C.
"""
import argparse
import email.utils
import http.server
import os
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.txt': 'text/plain; charset=utf-8',
    '.json': 'application/json',
    '.css': 'text/css; charset=utf-8',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.jpeg': 'image/jpeg',
    '.pcx': 'application/octet-stream',
    '.mo3': 'application/octet-stream',
}
# Preferred first.
CODINGS = (('br', '.br'), ('gzip', '.gz'))


def accepted(header):
    """The codings an Accept-Encoding header allows (q > 0)."""
    names = set()
    for part in (header or '').split(','):
        fields = part.strip().split(';')
        name = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            key, _, value = f.strip().partition('=')
            if key.strip() == 'q':
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            names.add(name)
    return names


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    body_length = '-'

    def log_request(self, code='-', size='-'):
        super().log_request(code, self.body_length if size == '-' else size)

    def send_head(self):
        self.body_length = '-'  # a connection's handler serves each of its requests
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, 'index.html')
            if not urllib.parse.urlsplit(self.path).path.endswith('/'):
                return super().send_head()  # the redirect to FOLDER/
            if not os.path.isfile(index):
                return super().send_head()  # the listing
            path = index
        try:
            stat = os.stat(path)
        except OSError:
            self.send_error(404, 'File not found')
            return None
        if not os.path.isfile(path):
            self.send_error(404, 'File not found')
            return None
        # The tag and date are the file's own, whichever form goes out.
        chosen, coding = path, None
        allowed = accepted(self.headers.get('Accept-Encoding'))
        for name, suffix in CODINGS:
            if name in allowed or '*' in allowed:
                try:
                    s = os.stat(path + suffix)
                except OSError:
                    continue
                if s.st_mtime_ns >= stat.st_mtime_ns:
                    chosen, coding = path + suffix, name
                    break
        tag = '"%x-%x%s"' % (stat.st_mtime_ns, stat.st_size, '-' + coding if coding else '')
        kind = TYPES.get(os.path.splitext(path)[1].lower(), 'application/octet-stream')
        if tag in [t.strip() for t in (self.headers.get('If-None-Match') or '').split(',')]:
            self.send_response(304)
            self.send_common(tag, stat)
            self.end_headers()
            return None
        try:
            f = open(chosen, 'rb')
            length = os.fstat(f.fileno()).st_size  # what is sent, should the file change meanwhile
        except OSError:
            self.send_error(404, 'File not found')
            return None
        self.body_length = length if self.command == 'GET' else 0
        self.send_response(200)
        self.send_header('Content-Type', kind)
        if coding:
            self.send_header('Content-Encoding', coding)
        self.send_header('Content-Length', str(length))
        self.send_common(tag, stat)
        self.end_headers()
        return f

    def send_common(self, tag, stat):
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('ETag', tag)
        self.send_header('Last-Modified', email.utils.formatdate(stat.st_mtime, usegmt=True))


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.split('\n', 1)[0] + '\n\n' + __doc__.split('\n\n', 2)[2], formatter_class=argparse.RawDescriptionHelpFormatter,
        usage='%(prog)s [--port N] [--bind ADDRESS] FOLDER')
    parser.add_argument('folder', help='the folder to serve (build/web)')
    parser.add_argument('--port', type=int, default=8000, help='port, 0 for a free one (default 8000)')
    parser.add_argument('--bind', default='127.0.0.1', help='address (default 127.0.0.1)')
    options = parser.parse_args()
    if not os.path.isdir(options.folder):
        parser.error(f'{options.folder}: no such folder')
    if not 0 <= options.port <= 65535:
        parser.error(f'--port {options.port}: not a port (0 to 65535)')

    def handler(*args, **kwargs):
        return Handler(*args, directory=options.folder, **kwargs)

    try:
        server = http.server.ThreadingHTTPServer((options.bind, options.port), handler)
    except OSError as e:
        print(f'serve-web: cannot serve on {options.bind}:{options.port} ({e.strerror})', file=sys.stderr)
        return 1
    host, port = server.server_address[:2]
    print(f'serving http://{host}:{port}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
