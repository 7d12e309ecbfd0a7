// Starts the game's own server (web/serve.py) for a built page, on a free
// port of this machine, for the browser test and the load measurements.
import { spawn } from 'node:child_process';
import { resolve } from 'node:path';

const serveScript = resolve(new URL('.', import.meta.url).pathname, '../serve.py');

export async function startServer(dir) {
  const child = spawn('python3', [serveScript, dir, '0', '--host', '127.0.0.1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderr.resume();
  // Whatever ends this process (a failed check, a timeout) ends the server too.
  process.on('exit', () => child.kill());
  const port = await new Promise((done, refuse) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/on port (\d+)/);
      if (m) done(Number(m[1]));
    });
    child.on('exit', (code) => refuse(new Error(`web/serve.py ended with ${code}`)));
  });
  return { port, kill: () => child.kill() };
}
