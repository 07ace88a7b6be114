import type { StrategySpec } from "../../records";

// What every editor block receives: the working strategy and the handler that replaces it.
export type EditProps = { strategy: StrategySpec; change: (strategy: StrategySpec) => void };
