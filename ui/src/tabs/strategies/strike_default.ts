import { loaded_chain } from "../../commands";
import type { StrikeSelector } from "../../records";

const FALLBACK_STRIKE = 4700;

// The spot rounded to a listed strike: steps of 5 from 200 up, of 1 below.
export function strike_seed(spot: number | null): number {
  if (spot === null || !(spot > 0)) return FALLBACK_STRIKE;
  const step = spot >= 200 ? 5 : 1;
  return Math.round(spot / step) * step;
}

// The value a leg's strike starts from when its mode changes; a strike price asks for the loaded
// chain's spot.
export function strike_default(mode: StrikeSelector["mode"]): Promise<number> {
  switch (mode) {
    case "delta":
      return Promise.resolve(0.16);
    case "offset_pct":
      return Promise.resolve(-2);
    case "absolute":
      return loaded_chain().then(
        (chain) => strike_seed(chain?.spot ?? null),
        () => FALLBACK_STRIKE,
      );
  }
}
