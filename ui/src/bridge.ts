// The window shell's bridge, as each host provides it before the page's module runs.

export type Channel = { toJSON(): unknown };

export type Bridge = {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  channel(handler: (message: unknown) => void): Channel;
};

declare global {
  var __kestrune: Bridge | undefined;
}

// No bridge object means preview mode: a plain browser opened the page.
export function find_bridge(): Bridge | null {
  return globalThis.__kestrune ?? null;
}
