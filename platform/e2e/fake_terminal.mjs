// Starts kestrune-fake-terminal and gives its two ports; it ends when its standard input closes.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { createInterface } from "node:readline";

export const program = process.env.KESTRUNE_FAKE_TERMINAL;
if (!program) throw new Error("KESTRUNE_FAKE_TERMINAL must name the kestrune-fake-terminal program");

export async function startFakeTerminal(args = []) {
  const child = spawn(program, args, { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  const line = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once("line", resolve);
    child.once("exit", (code) => reject(new Error(`kestrune-fake-terminal exited with ${code}`)));
  });
  const [v3, v2] = line.split(" ").map((url) => Number(new URL(url).port));
  return {
    v3,
    v2,
    async stop() {
      child.stdin.end();
      return exited;
    },
  };
}

// A loopback port that was bound and closed again: connections to it are refused.
export async function closedPort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}
