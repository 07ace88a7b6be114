import type { Choice } from "../../inputs/select_input";
import type { EntryFrequency, MarginModel, OptionType, Side, Sizing, StrikeSelector } from "../../records";

export const SIZE_BY: readonly Choice<Sizing["mode"]>[] = [
  ["contracts", "fixed contracts"],
  ["percent_of_capital", "% of capital"],
];

export const MARGIN_MODELS: readonly Choice<MarginModel>[] = [
  ["index", "index 15%"],
  ["equity", "equity 20%"],
  ["cash", "cash secured"],
];

export const STRIKE_MODES: readonly Choice<StrikeSelector["mode"]>[] = [
  ["delta", "delta"],
  ["offset_pct", "% from spot"],
  ["absolute", "strike price"],
];

export const FREQUENCIES: readonly Choice<EntryFrequency["mode"]>[] = [
  ["daily", "daily"],
  ["every_n_days", "every N days"],
  ["on_exit", "when the last one closes"],
];

export const OPTION_TYPES: readonly Choice<OptionType>[] = [
  ["put", "put"],
  ["call", "call"],
];

export const SIDES: readonly Choice<Side>[] = [
  ["short", "short"],
  ["long", "long"],
];
