// Starts kestrune-testhost on a fresh data folder and gives its URL parts; the host ends when
// its standard input closes. A host that restarts itself prints its new line on the same output,
// which nextLine() gives.
//
// Standard input is a FIFO this module holds the only writing end of, not a pipe of node's: node
// closes a child's stdin pipe when that child exits, which would also end the host it restarted
// into (the new host shares the old one's standard input).
import { execFileSync, spawn } from "node:child_process";
import { closeSync, constants, openSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

export const program = process.env.KESTRUNE_TESTHOST;
if (!program) throw new Error("KESTRUNE_TESTHOST must name the kestrune-testhost program");

// The parts of a line "http://127.0.0.1:PORT/#token=TOKEN".
export function hostLine(line) {
  const url = new URL(line);
  return {
    url: line,
    origin: url.origin,
    host: url.host,
    port: Number(url.port),
    token: new URLSearchParams(url.hash.slice(1)).get("token"),
  };
}

// `options.program` runs another copy of the host.
export async function startTesthost(extraArgs = [], options = {}) {
  const home = await mkdtemp(join(tmpdir(), "kestrune-e2e-"));
  const dataDir = join(home, "it.tarvon.kestrune");
  const fifo = join(home, "stdin");
  execFileSync("mkfifo", ["-m", "600", fifo]);
  const reading = openSync(fifo, constants.O_RDONLY | constants.O_NONBLOCK);
  const writing = openSync(fifo, constants.O_WRONLY);
  const child = spawn(options.program ?? program, ["--data-dir", dataDir, ...extraArgs], {
    stdio: [reading, "pipe", "inherit"],
  });
  closeSync(reading);
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  // Closed once every process holding the output pipe (a restarted host included) has ended.
  const outputClosed = new Promise((resolve) => child.stdout.once("close", resolve));
  const lines = createInterface({ input: child.stdout });
  const queued = [];
  const waiting = [];
  lines.on("line", (line) => (waiting.length > 0 ? waiting.shift()(line) : queued.push(line)));
  const nextLine = () =>
    queued.length > 0 ? Promise.resolve(queued.shift()) : new Promise((resolve) => waiting.push(resolve));
  const firstLine = await Promise.race([
    nextLine(),
    exited.then((code) => Promise.reject(new Error(`kestrune-testhost exited with ${code}`))),
  ]);
  return {
    ...hostLine(firstLine),
    dataDir,
    exited,
    nextLine,
    kill: (signal) => child.kill(signal),
    async stop() {
      closeSync(writing);
      const code = await exited;
      await outputClosed;
      await rm(home, { recursive: true, force: true });
      return code;
    },
  };
}
