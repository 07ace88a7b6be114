import type { Choice } from "../../inputs/select_input";
import type { StrategySpec } from "../../records";
import { trim_white_space } from "../../white_space";

// The name the core stores a strategy under: the typed name without surrounding white space.
export function stored_name(strategy: StrategySpec): string {
  return trim_white_space(strategy.name);
}

// The saved strategy the editor's content belongs to: the same name as stored, case counting.
export function library_entry(saved: readonly StrategySpec[], strategy: StrategySpec): StrategySpec | null {
  const name = stored_name(strategy);
  return saved.find((entry) => entry.name === name) ?? null;
}

// The strategy is compared as the core would store it, so blanks typed around a saved name change
// nothing. Both texts keep the core's member order, so an unchanged strategy compares equal.
export function is_dirty(saved: readonly StrategySpec[], strategy: StrategySpec): boolean {
  const entry = library_entry(saved, strategy);
  const stored = { ...strategy, name: stored_name(strategy) };
  return entry === null || JSON.stringify(entry) !== JSON.stringify(stored);
}

export function discard_question(strategy: StrategySpec): string {
  const name = stored_name(strategy);
  return `Discard unsaved changes to ${name === "" ? "this strategy" : name}?`;
}

export function delete_question(strategy: StrategySpec): string {
  return `Delete ${stored_name(strategy)} from the library?`;
}

// The library select's value is the entry's name, or "" for a strategy not in the library, which
// then heads the list under its own name.
export function library_choices(saved: readonly StrategySpec[], strategy: StrategySpec): Choice<string>[] {
  const names = saved.map((entry): Choice<string> => [entry.name, entry.name]);
  if (library_entry(saved, strategy) !== null) return names;
  const name = stored_name(strategy);
  return [["", name === "" ? "Unnamed" : name], ...names];
}
