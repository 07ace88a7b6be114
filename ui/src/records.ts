// The records of the command interface as the page receives and sends them (snake_case members,
// in the order the core writes them). The page passes them back unchanged where a command takes one.

export type OptionType = "call" | "put";
export type Side = "long" | "short";
export type MarginModel = "index" | "equity" | "cash";
export type Settlement = "pm" | "am";

export type StrikeSelector = { mode: "delta" | "offset_pct" | "absolute"; value: number };

export type LegSpec = {
  option_type: OptionType;
  side: Side;
  quantity: number;
  strike: StrikeSelector;
  dte_override: number | null;
};

export type EntryFrequency =
  | { mode: "daily" }
  | { mode: "every_n_days"; value: number }
  | { mode: "on_exit" };

export type EntrySpec = {
  dte: number;
  time_et: string;
  frequency: EntryFrequency;
  max_concurrent: number;
};

export type ExitSpec = {
  profit_target_pct: number | null;
  stop_loss_pct: number | null;
  time_et: string | null;
  at_dte: number | null;
  max_days_in_trade: number | null;
};

export type Sizing =
  | { mode: "contracts"; value: number }
  | { mode: "percent_of_capital"; value: number };

export type BacktestConfig = {
  starting_capital: number;
  commission_per_contract: number;
  slippage: number;
  contract_multiplier: number;
  margin_model: MarginModel;
  settlement: Settlement;
};

export type StrategySpec = {
  name: string;
  underlying: string;
  legs: LegSpec[];
  entry: EntrySpec;
  exit: ExitSpec;
  sizing: Sizing;
  config: BacktestConfig;
};

export type Timestamp = { date: number; minute_et: number };

export type ExitReason =
  | "profit_target"
  | "stop_loss"
  | "time_of_day"
  | "dte"
  | "max_days"
  | "expiry"
  | "end_of_data";

export type TradeLeg = {
  option_type: OptionType;
  side: Side;
  quantity: number;
  strike: number;
  expiry: number;
  entry_price: number;
  exit_price: number;
};

export type Trade = {
  entry_time: Timestamp;
  exit_time: Timestamp;
  exit_second: number;
  reason: ExitReason;
  entry_value: number;
  exit_value: number;
  commissions: number;
  pnl: number;
  margin: number;
  legs: TradeLeg[];
};

export type EquityPoint = { time: Timestamp; equity: number };

export type BacktestStats = {
  trades: number;
  wins: number;
  losses: number;
  win_rate: number;
  total_pnl: number;
  final_equity: number;
  avg_win: number;
  avg_loss: number;
  profit_factor: number | null;
  max_drawdown: number;
  max_drawdown_pct: number;
  cagr: number;
  max_margin_used: number;
  max_margin_pct: number;
  skipped_entries: number;
};

export type BacktestResult = {
  trades: Trade[];
  equity_curve: EquityPoint[];
  stats: BacktestStats;
};

export type SweepAxis = { axis: string; values: (number | string | null)[]; leg?: number };

export type SweepSpec = { base: StrategySpec; axes: SweepAxis[] };

export type SweepRun = { indices: number[]; stats: BacktestStats };

export type SweepResult = {
  axis_labels: string[];
  axis_values: string[][];
  runs: SweepRun[];
};

export type PriceRequest = {
  option_type: OptionType;
  spot: number;
  strike: number;
  years_to_expiry: number;
  sigma: number;
  rate: number;
  dividend_yield: number;
};

export type Greeks = { delta: number; gamma: number; theta: number; vega: number; rho: number };

export type PriceAnswer = { price: number; greeks: Greeks };

export type Source =
  | { vendor: "cache" }
  | { vendor: "theta"; version: "v2" | "v3" }
  | { vendor: "databento" };

export type ChainRequest = {
  option_root: string;
  underlying: { kind: "index" | "stock"; symbol: string };
  start: number;
  end: number;
  interval_minutes: number;
  max_dte: number;
  session_start_minute: number;
  session_end_minute: number;
  rate: number;
  dividend_yield: number;
};

export type LoadReport = {
  pulled_from: Exclude<Source, { vendor: "cache" }> | null;
  days_cached: number;
  days_pulled: number;
};

export type LoadedChainSummary = {
  option_root: string;
  underlying: string;
  bars: number;
  quotes: number;
  expiries: number;
  first: Timestamp | null;
  last: Timestamp | null;
  spot: number | null;
  source: LoadReport;
};

export type LoadProgress = { days_done: number; days_total: number; date: number };

export type SeriesKey = { option_root: string; interval_minutes: number };

export type SeriesSummary = {
  key: SeriesKey;
  underlying: string;
  days: number;
  trading_days: number;
  bars: number;
  quotes: number;
  first: number | null;
  last: number | null;
  bytes: number;
};

export type DataSettingsView = { databento_key_set: boolean; databento_serves_opra: boolean };

export type ExportKind = "trades" | "equity" | "stats";

// What update_check finds: the page reads only `version`.
export type Update = { version: string; current_version?: string; date?: string; body?: string };

export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };
