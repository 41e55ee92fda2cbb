// The music's worklet: chiptune3's processor, with its position reports
// thinned to one every 10 ms of audio. It reports after every block of
// 128 samples (about 345 a second), each a task on the page's main
// thread; the page's clock carries the position between reports.
import './chiptune3.worklet.js';

const kReportSeconds = 0.01;
const post = MessagePort.prototype.postMessage;
let reportedAt = -Infinity;
MessagePort.prototype.postMessage = function (message, ...rest) {
  if (message && message.cmd === 'pos') {
    // currentTime is the audio clock of the worklet's scope.
    if (currentTime >= reportedAt && currentTime - reportedAt < kReportSeconds) return;
    reportedAt = currentTime;
  }
  return post.call(this, message, ...rest);
};
