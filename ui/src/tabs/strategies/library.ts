import type { Choice } from "../../inputs/select_input";
import type { StrategySpec } from "../../records";

// The saved strategy the editor's content belongs to: the same name once surrounding blanks are
// removed, case counting.
export function library_entry(saved: readonly StrategySpec[], strategy: StrategySpec): StrategySpec | null {
  const name = strategy.name.trim();
  return saved.find((entry) => entry.name === name) ?? null;
}

// Both texts keep the core's member order, so an unchanged strategy compares equal.
export function is_dirty(saved: readonly StrategySpec[], strategy: StrategySpec): boolean {
  const entry = library_entry(saved, strategy);
  return entry === null || JSON.stringify(entry) !== JSON.stringify(strategy);
}

export function discard_question(strategy: StrategySpec): string {
  const name = strategy.name.trim();
  return `Discard unsaved changes to ${name === "" ? "this strategy" : name}?`;
}

export function delete_question(strategy: StrategySpec): string {
  return `Delete ${strategy.name.trim()} from the library?`;
}

// The library select's value is the entry's name, or "" for a strategy not in the library, which
// then heads the list under its own name.
export function library_choices(saved: readonly StrategySpec[], strategy: StrategySpec): Choice<string>[] {
  const names = saved.map((entry): Choice<string> => [entry.name, entry.name]);
  if (library_entry(saved, strategy) !== null) return names;
  const name = strategy.name.trim();
  return [["", name === "" ? "Unnamed" : name], ...names];
}
