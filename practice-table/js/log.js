// The truth log: every event goes to the server, which appends it as one JSON line.
const start = performance.now();
const queue = [];
let sending = false;

async function flush() {
  if (sending) return;
  sending = true;
  while (queue.length) {
    const batch = queue.splice(0, queue.length);
    try {
      await fetch('log', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: batch.join('\n') + '\n', keepalive: true });
    } catch (error) {
      // Without a server (the page opened as a file) there is simply no log.
    }
  }
  sending = false;
}

export function logEvent(event) {
  const line = JSON.stringify({ t: Math.round(performance.now() - start), ...event });
  queue.push(line);
  flush();
}
