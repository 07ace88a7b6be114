import type { Fact } from "../../blocks/blocks";
import type { StrategySpec } from "../../records";
import { frequency_text, sizing_text } from "../../texts";

// The strategy as a run would take it, under the strip's head.
export function spec_facts(spec: StrategySpec): Fact[] {
  return [
    { label: "Underlying", value: spec.underlying },
    { label: "Legs", value: String(spec.legs.length) },
    { label: "DTE", value: String(spec.entry.dte) },
    { label: "Entry", value: `${frequency_text(spec.entry.frequency)}, ${spec.entry.time_et} ET` },
    { label: "Sizing", value: sizing_text(spec.sizing) },
    { label: "Max open", value: String(spec.entry.max_concurrent) },
  ];
}
