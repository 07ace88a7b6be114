// The values the editor sets by itself. Every object it creates lists its members in the order the
// core writes them, so the library's dirty test compares like with like.
import type { EntryFrequency, LegSpec, Sizing, StrategySpec } from "../../records";

export function sizing_for_mode(mode: Sizing["mode"]): Sizing {
  return mode === "contracts" ? { mode, value: 1 } : { mode, value: 5 };
}

// daily and on_exit carry no value; every N days keeps its count or starts at 7.
export function frequency_for_mode(mode: EntryFrequency["mode"], current: EntryFrequency): EntryFrequency {
  if (mode !== "every_n_days") return { mode };
  return { mode, value: current.mode === "every_n_days" ? current.value : 7 };
}

export function new_leg(): LegSpec {
  return {
    option_type: "put",
    side: "short",
    quantity: 1,
    strike: { mode: "delta", value: 0.16 },
    dte_override: null,
  };
}

export function with_leg(strategy: StrategySpec, index: number, leg: LegSpec): StrategySpec {
  return { ...strategy, legs: strategy.legs.map((old, i) => (i === index ? leg : old)) };
}

export function without_leg(strategy: StrategySpec, index: number): StrategySpec {
  return { ...strategy, legs: strategy.legs.filter((_, i) => i !== index) };
}
