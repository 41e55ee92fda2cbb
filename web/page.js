// The page around the WebAssembly show: start button (audio may only
// start after a click), presentation into the canvas, keys, the message
// overlay, and the music player (chiptune3) with the clock the show reads.
//
// Query: ?autoplay starts without the click, ?press=KEYCODE presses a
// key two seconds in; ?golden and ?bench run the test and measuring modes of the
// build (see src/main_web.cpp) without sound or button; their lines go to
// the console and into <pre id="log">, and the title becomes "done".
// ?dev is the player for the show's makers (keys, overlay, reload of the
// data files that change on the server), ?start=S begins at S seconds,
// as morrowglint --dev and --start do. ?show=NAME plays the show file
// shows/NAME.toml that the server serves beside the page (morrowglint
// --show), with the files of its tracks beside it.
//
// For the tests the page keeps window.mgState: frames presented, the
// timeline's time, and in ?dev the player's frame, pause and messages.
import { ChiptuneJsPlayer } from './chiptune3.js';

const params = new URLSearchParams(location.search);
const mode = params.has('golden') ? '--golden' : params.has('bench') ? '--bench' : '';
const dev = params.has('dev');
// ?show=NAME: the show file shows/NAME.toml of the server.
const showFile = params.has('show') ? params.get('show').replace(/\.toml$/, '') + '.toml' : '';
const showArgs = [];
if (dev) showArgs.push('--dev');
if (params.has('start')) showArgs.push('--start', params.get('start'));
if (dev) {
  document.getElementById('help').textContent += ' · Space: pause · Left/Right: 1 s · Page Up/Down: 10 s'
    + ' · comma/full stop: a frame · Home: the start · Tab: the overlay';
}
const state = { frames: 0, elapsedMs: 0, shownMs: 0, paused: false, messageText: '', messages: [] };
window.mgState = state;
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const start = document.getElementById('start');
const log = document.getElementById('log');
let image = null;

function logLine(text) {
  console.log(text);
  if (mode || params.has('probe')) log.textContent += text + '\n';
}

// The music: chiptune3's worklet reports the position many times a
// second; between reports the page's clock carries it forward. The clock
// never runs backwards, except where the show seeks (from); held, it
// stands still.
class Music {
  constructor(player) {
    this.player = player;
    this.bytes = null;
    this.reported = 0;    // seconds, from the worklet
    this.reportedAt = 0;  // performance.now() of that report, ms
    this.started = false;
    this.held = false;
    this.seeking = false;  // reports from before a seek may still arrive
    this.peeking = false;  // held, let go for one report of the new place
    this.last = 0;
    this.order = 0;
    this.row = 0;
    player.onProgress((p) => {
      if (this.peeking && Math.abs(p.pos - this.last) < 0.25) {
        this.peeking = false;
        this.player.pause();
        this.order = p.order;
        this.row = p.row;
      }
      if (this.held) return;
      if (this.seeking) {
        if (Math.abs(p.pos - this.seconds()) > 0.25) return;
        this.seeking = false;
      }
      this.reported = p.pos;
      this.reportedAt = performance.now();
      this.order = p.order;
      this.row = p.row;
    });
    player.onError((e) => console.error('music:', e && e.type));
  }
  load(buffer) { this.bytes = buffer; }
  play() {
    this.player.play(this.bytes);
    this.started = true;
    this.playedAt = performance.now();
    this.reported = 0;
    this.reportedAt = 0;
  }
  stop() { this.player.stop(); }
  from(seconds) {
    this.player.setPos(seconds);
    this.reported = seconds;
    this.reportedAt = performance.now();
    this.last = seconds;
    this.seeking = true;
    // Held, the worklet reports nothing: it plays a few milliseconds so
    // that the bar and row of the new place are known (the overlay's).
    if (this.held) {
      this.peeking = true;
      this.player.unpause();
    }
  }
  hold(held) {
    if (held === this.held) return;
    if (held) {
      this.seconds();
      this.player.pause();
    } else {
      this.peeking = false;
      this.player.unpause();
      this.reported = this.last;
      this.reportedAt = performance.now();
    }
    this.held = held;
  }
  seconds() {
    if (!this.started) return 0;
    if (this.held) return this.last;
    if (this.reportedAt === 0) {
      // Not heard yet. A worklet that never reports (no audio output) must
      // not hold the show: after half a second the page's clock goes on.
      const waited = (performance.now() - this.playedAt) / 1000 - 0.5;
      if (waited > this.last) this.last = waited;
      return this.last;
    }
    const s = this.reported + (performance.now() - this.reportedAt) / 1000;
    if (s > this.last) this.last = s;
    return this.last;
  }
}

const Module = {
  canvas,
  print: logLine,
  printErr: (text) => { console.error(text); if (mode) log.textContent += text + '\n'; },
  // The RGBA bytes are read where the module wrote them, through a view
  // made again only when the memory grows or the frame moves or resizes.
  mgPutFrame(pointer, width, height) {
    const buffer = Module.HEAPU8.buffer;
    if (!image || image.width !== width || image.height !== height || image.data.buffer !== buffer
        || image.data.byteOffset !== pointer) {
      image = new ImageData(new Uint8ClampedArray(buffer, pointer, width * height * 4), width, height);
    }
    context.putImageData(image, 0, 0);
  },
  mgFrameDone(elapsedMs, position) {
    state.frames += 1;
    state.elapsedMs = elapsedMs;
    if (probeFrame) probeFrame(elapsedMs, position);
  },
  mgPlayerFrame(shownMs, paused, messages) {
    state.shownMs = shownMs;
    state.paused = paused !== 0;
    if (messages !== state.messageText) {
      state.messageText = messages;
      state.messages = messages.split('\n').filter((m) => m);
    }
  },
  mgShowMessage(title, text) {
    document.getElementById('message-title').textContent = title;
    document.getElementById('message-text').textContent = text;
    document.getElementById('message').style.display = 'block';
    if (Module.mgMusic) Module.mgMusic.stop();
    document.title = 'Morrowglint Demo System: ' + text;
    if (params.has('press')) fetch('message-report?' + encodeURIComponent(title + ': ' + text)).catch(() => {});
  },
  onRuntimeInitialized() {
    if (mode) {
      start.hidden = true;
      setTimeout(() => {
        Module.callMain([mode]);
        document.title = 'done';
        // The log as a request line in the server's log too: under Chromium's
        // virtual time the clock stands still, so timing runs go without it.
        fetch('run-report?' + encodeURIComponent(log.textContent)).catch(() => {});
      }, 0);
      return;
    }
    start.disabled = false;
    start.textContent = 'Start the show';
    // ?autoplay: no click (for a browser that allows sound without one).
    if (params.has('autoplay')) start.click();
  },
};
window.Module = Module;

// ?probe: a line a second on how the picture follows the music, for the
// tests: "probe REAL_S MUSIC_S TIMELINE_S FRAMES LATE_S". A frame is drawn
// for the time the clock read at its start; LATE_S is the worst of the
// music clock at a frame's end less that time less the frame's own
// duration: above zero, a frame showed music already past.
let probeFrame = null;
if (params.has('probe')) {
  let frames = 0, worst = -1, began = 0, lines = 0, lastTimeline = 0, lastEnd = 0;
  probeFrame = (elapsedMs, position) => {
    const now = performance.now();
    const music = Module.mgMusic ? Module.mgMusic.seconds() : 0;
    lastTimeline = elapsedMs / 1000;
    if (frames > 0) worst = Math.max(worst, music - lastTimeline - (now - lastEnd) / 1000);
    lastEnd = now;
    frames += 1;
    if (!began) began = now;
  };
  const report = () => {
    if (began) {
      const real = (performance.now() - began) / 1000;
      const music = Module.mgMusic ? Module.mgMusic.seconds() : 0;
      const text = `probe ${real.toFixed(3)} ${music.toFixed(3)} ${lastTimeline.toFixed(3)} ${frames} ${worst.toFixed(4)}`;
      console.log(text);
      log.textContent += text + '\n';
      // Also as a request line in the server's log, for a browser run without a DOM dump.
      fetch('probe-report?' + encodeURIComponent(text)).catch(() => {});
      worst = -1;
      if (++lines === Number(params.get('probe') || 8)) { document.title = 'done'; return; }
    }
    setTimeout(report, 1000);
  };
  setTimeout(report, 1000);
}

function keyDown(e) {
  if (e.key === 'f' || e.key === 'F') {
    if (document.fullscreenElement) document.exitFullscreen();
    else canvas.requestFullscreen().catch(() => {});
    return;
  }
  // F5 and F12 belong to the show here, not to the browser; in ?dev the
  // player's keys too (Tab, Space, Page Up/Down, Home, the arrows).
  if (e.keyCode === 116 || e.keyCode === 123 || e.keyCode === 27) e.preventDefault();
  if (dev && [9, 32, 33, 34, 36, 37, 38, 39, 40].includes(e.keyCode)) e.preventDefault();
  if (Module._mg_web_post) Module._mg_web_post(6 /* key down */, e.keyCode);
}

// Full screen keeps the whole-number scale: the largest that fits.
function fit() {
  const full = document.fullscreenElement === canvas;
  const scale = full ? Math.max(1, Math.floor(Math.min(innerWidth / 320, innerHeight / 240))) : 2;
  canvas.style.width = 320 * scale + 'px';
  canvas.style.height = 240 * scale + 'px';
}
document.addEventListener('fullscreenchange', fit);
addEventListener('resize', fit);

start.addEventListener('click', () => {
  start.disabled = true;
  start.textContent = 'Starting…';
  const player = new ChiptuneJsPlayer({ repeatCount: 0 });
  let begun = false;
  const begin = (music) => {
    if (begun) return;
    begun = true;
    Module.mgMusic = music;
    start.hidden = true;
    document.addEventListener('keydown', keyDown);
    canvas.focus();
    setTimeout(async () => {
      if (showFile) {
        const name = showFile;
        try {
          const file = await fetch('shows/' + encodeURIComponent(name), { cache: 'no-store' });
          if (!file.ok) throw new Error('HTTP ' + file.status);
          const bytes = new Uint8Array(await file.arrayBuffer());
          Module.FS.writeFile('/' + name, bytes);
          // Its tracks' files, those the server has (the show names a missing one).
          for (const track of trackFiles(new TextDecoder().decode(bytes), name)) {
            const got = await fetch('shows/' + encodeURIComponent(track), { cache: 'no-store' });
            if (got.ok) Module.FS.writeFile('/' + track, new Uint8Array(await got.arrayBuffer()));
          }
        } catch (e) {
          Module.mgShowMessage('QZ-Debug', 'shows/' + name + ': cannot read the show file (' + e.message + ')');
          return;
        }
        showArgs.push('--show', '/' + name);
      }
      Module.callMain(showArgs);
      if (dev) watchDataFiles();
    }, 0);
    // ?press=KEYCODE: that key once the show has presented frames for two
    // seconds (the tests; a loaded machine may take long to set up).
    if (params.has('press')) {
      const keyCode = Number(params.get('press'));
      let firstFrameAt = 0;
      const pressWhenPlaying = () => {
        if (state.frames > 1 && !firstFrameAt) firstFrameAt = performance.now();
        if (firstFrameAt && performance.now() - firstFrameAt >= 2000)
          document.dispatchEvent(new KeyboardEvent('keydown', { keyCode }));
        else setTimeout(pressWhenPlaying, 50);
      };
      pressWhenPlaying();
    }
  };
  player.onInitialized(() => begin(new Music(player)));
  // Without audio output the show still plays, silent, on the page's clock.
  setTimeout(() => begin(null), 3000);
});

// The files of the tracks a show file names ({ track = "NAME" }), beside
// it: BASE_NAME.keys and BASE_NAME.track, every byte of NAME but letters,
// digits and "_-." written as "-" and two hexadecimal digits. A name in a
// comment only adds a file the server does not have.
function trackFiles(showText, showName) {
  const base = showName.replace(/\.toml$/, '');
  const names = new Set(Array.from(showText.matchAll(/\btrack\s*=\s*"([^"]*)"/g), (m) => m[1]));
  const files = [];
  for (const name of names) {
    const escaped = Array.from(new TextEncoder().encode(name), (b) => {
      const c = String.fromCharCode(b);
      return /[A-Za-z0-9_.-]/.test(c) ? c : '-' + b.toString(16).padStart(2, '0');
    }).join('');
    files.push(base + '_' + escaped + '.keys', base + '_' + escaped + '.track');
  }
  return files;
}

// ?dev: the data files' dates, asked of the server once a second (the show
// file's four times a second); a file
// whose date or length changed is fetched into the page's file system
// and named to the player, which loads again what uses it. The server
// gives dates to the second, so two writes within one second of the same
// length count as one.
async function watchDataFiles() {
  let names = [];
  try {
    const list = await fetch('data-files.txt', { cache: 'no-store' });
    if (list.ok) names = (await list.text()).split('\n').filter((n) => n && !n.startsWith('.'));
  } catch (e) { /* no list: nothing to watch */ }
  watchFiles(names.map((name) => ({ url: 'data/' + encodeURIComponent(name), name })), 1000);
  // The show file alone, four times a second: it is small and edited by hand.
  if (showFile) {
    const shown = [showFile, ...trackFiles(new TextDecoder().decode(Module.FS.readFile('/' + showFile)), showFile)];
    watchFiles(shown.map((name) => ({ url: 'shows/' + encodeURIComponent(name), name })), 250);
  }
}

// Each watched file: where the server has it, its name in the page's files.
function watchFiles(files, everyMs) {
  const seen = new Map();
  const look = async () => {
    for (const { url, name } of files) {
      let head;
      try {
        head = await fetch(url, { method: 'HEAD', cache: 'no-store' });
      } catch (e) { continue; }
      if (!head.ok) continue;
      const stamp = head.headers.get('last-modified') + ' ' + head.headers.get('content-length');
      const before = seen.get(name);
      seen.set(name, stamp);
      if (before === undefined || before === stamp) continue;
      try {
        const body = await fetch(url, { cache: 'no-store' });
        if (!body.ok) continue;
        Module.FS.writeFile('/' + name, new Uint8Array(await body.arrayBuffer()));
        Module.ccall('mg_web_file_written', null, ['string'], [name]);
      } catch (e) { console.error('reload of ' + name + ':', e); }
    }
    setTimeout(look, everyMs);
  };
  look();
}

// The module uses WebAssembly's 128-bit SIMD: a browser without it is
// told so. The data package's loader runs first (it fetches the package
// while the module compiles), then the module.
const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8,
  0, 65, 0, 253, 15, 253, 98, 11]);
if (typeof WebAssembly !== 'object' || !WebAssembly.validate(simdProbe)) {
  Module.mgShowMessage('QZ-Debug', 'this browser lacks WebAssembly SIMD, which the show needs'
    + ' (Chrome 91, Firefox 89, Safari 16.4 or later)');
} else {
  for (const name of ['morrowglint.data.js', 'morrowglint.js']) {
    const script = document.createElement('script');
    script.src = name;
    script.async = false;  // in this order
    script.onerror = () => Module.mgShowMessage('QZ-Debug', name + ' could not be loaded');
    document.body.appendChild(script);
  }
}
