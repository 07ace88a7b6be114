// Starts kestrune-fake-databento and gives its base URL; it ends when its standard input closes.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export const program = process.env.KESTRUNE_FAKE_DATABENTO;
if (!program) throw new Error("KESTRUNE_FAKE_DATABENTO must name the kestrune-fake-databento program");

export async function startFakeDatabento(args = []) {
  const child = spawn(program, args, { stdio: ["pipe", "pipe", "inherit"] });
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  const url = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once("line", resolve);
    child.once("exit", (code) => reject(new Error(`kestrune-fake-databento exited with ${code}`)));
  });
  return {
    url,
    async stop() {
      child.stdin.end();
      return exited;
    },
  };
}
