// One wrapper per command, with exactly the argument keys the core reads. Each returns the
// bridge's promise unchanged: it resolves with the answer or rejects with the failure value.
import { find_bridge, type Bridge } from "./bridge";
import type {
  BacktestResult,
  ChainRequest,
  DataSettingsView,
  DownloadEvent,
  ExportKind,
  LoadedChainSummary,
  LoadProgress,
  PriceAnswer,
  PriceRequest,
  SeriesKey,
  SeriesSummary,
  Source,
  StrategySpec,
  SweepResult,
  SweepSpec,
  Update,
} from "./records";

function with_bridge<T>(use: (bridge: Bridge) => Promise<unknown>): Promise<T> {
  const bridge = find_bridge();
  if (!bridge) return Promise.reject(new Error("no bridge to the core in a browser preview"));
  return use(bridge) as Promise<T>;
}

function call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return with_bridge<T>((bridge) => bridge.invoke(command, args));
}

export const engine_version = () => call<string>("engine_version");
export const default_strategy = () => call<StrategySpec>("default_strategy");
export const loaded_chain = () => call<LoadedChainSummary | null>("loaded_chain");
export const saved_strategies = () => call<StrategySpec[]>("saved_strategies");
export const save_strategy = (spec: StrategySpec) => call<StrategySpec[]>("save_strategy", { spec });
export const delete_strategy = (name: string) => call<StrategySpec[]>("delete_strategy", { name });

// The synthetic runs send no `synth`, so the core's default market is used.
export const run_synthetic_backtest = (spec: StrategySpec) =>
  call<BacktestResult>("run_synthetic_backtest", { req: { spec } });
export const run_loaded_backtest = (spec: StrategySpec) =>
  call<BacktestResult>("run_loaded_backtest", { spec });
export const default_sweep = () => call<SweepSpec>("default_sweep");
export const run_synthetic_sweep = (sweep: SweepSpec) =>
  call<SweepResult>("run_synthetic_sweep", { req: { sweep } });
export const run_loaded_sweep = (sweep: SweepSpec) => call<SweepResult>("run_loaded_sweep", { sweep });
export const export_backtest_csv = (kind: ExportKind, result: BacktestResult) =>
  call<string | null>("export_backtest_csv", { kind, result });
export const export_sweep_csv = (result: SweepResult) =>
  call<string | null>("export_sweep_csv", { result });

export const detect_terminal = () => call<"v3" | "v2" | null>("detect_terminal");

// A fresh channel per load, its handler in place before the call starts.
export function load_chain(
  source: Source,
  request: ChainRequest,
  on_progress?: (progress: LoadProgress) => void,
): Promise<LoadedChainSummary> {
  return with_bridge((bridge) => {
    const channel = bridge.channel((message) => on_progress?.(message as LoadProgress));
    return bridge.invoke("load_chain", { source, request, onProgress: channel });
  });
}

export const cancel_load = () => call<null>("cancel_load");
export const data_settings = () => call<DataSettingsView>("data_settings");
export const save_databento_key = (key: string) =>
  call<DataSettingsView>("save_databento_key", { key });
export const clear_databento_key = () => call<DataSettingsView>("clear_databento_key");
export const cache_usage = () => call<SeriesSummary[]>("cache_usage");
export const clear_cached_series = (key: SeriesKey) =>
  call<SeriesSummary[]>("clear_cached_series", { key });
export const price_option = (req: PriceRequest) => call<PriceAnswer>("price_option", { req });

// The window shell's own operations, used by Settings.
export const app_version = () => call<string>("app_version");
export const update_check = () => call<Update | null>("update_check");
export function update_install(on_event: (event: DownloadEvent) => void): Promise<null> {
  return with_bridge((bridge) => {
    const channel = bridge.channel((message) => on_event(message as DownloadEvent));
    return bridge.invoke("update_install", { onEvent: channel });
  });
}
export const app_restart = () => call<null>("app_restart");
