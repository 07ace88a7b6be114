// Starts kestrune-testhost on a fresh data folder and gives its URL parts; the host ends when
// its standard input closes.
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

export const program = process.env.KESTRUNE_TESTHOST;
if (!program) throw new Error("KESTRUNE_TESTHOST must name the kestrune-testhost program");

export async function startTesthost(extraArgs = []) {
  const home = await mkdtemp(join(tmpdir(), "kestrune-e2e-"));
  const dataDir = join(home, "it.tarvon.kestrune");
  const child = spawn(program, ["--data-dir", dataDir, ...extraArgs], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  const firstLine = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", resolve);
    child.once("exit", (code) => reject(new Error(`kestrune-testhost exited with ${code}`)));
  });
  const url = new URL(firstLine);
  return {
    url: firstLine,
    origin: url.origin,
    host: url.host,
    port: Number(url.port),
    token: new URLSearchParams(url.hash.slice(1)).get("token"),
    dataDir,
    async stop() {
      child.stdin.end();
      const code = await exited;
      await rm(home, { recursive: true, force: true });
      return code;
    },
  };
}
