// What the core answers at start, as the stub bridge gives it.
export const DEFAULT_STRATEGY = JSON.parse(
  '{"name":"0DTE iron condor","underlying":"SYNTH","legs":[{"option_type":"put","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null},{"option_type":"put","side":"long","quantity":1,"strike":{"mode":"offset_pct","value":-2.0},"dte_override":null},{"option_type":"call","side":"short","quantity":1,"strike":{"mode":"delta","value":0.16},"dte_override":null},{"option_type":"call","side":"long","quantity":1,"strike":{"mode":"offset_pct","value":2.0},"dte_override":null}],"entry":{"dte":0,"time_et":"09:35","frequency":{"mode":"daily"},"max_concurrent":1},"exit":{"profit_target_pct":50.0,"stop_loss_pct":200.0,"time_et":"15:45","at_dte":null,"max_days_in_trade":null},"sizing":{"mode":"contracts","value":1},"config":{"starting_capital":100000.0,"commission_per_contract":0.65,"slippage":0.5,"contract_multiplier":100.0,"margin_model":"index","settlement":"pm"}}',
);

// Black-Scholes-Merton for S=K=100, T=1, sigma=0.2, r=0.05, q=0.
export const REFERENCE_PRICE = {
  price: 10.450583572185565,
  greeks: { delta: 0.6368306511756191, gamma: 0.018762017345846895, theta: -6.414027546438197, vega: 37.52403469169379, rho: 53.232481545376345 },
};

export const CHAIN = {
  option_root: "SPXW",
  underlying: "SPX",
  bars: 1300,
  quotes: 250000,
  expiries: 12,
  first: { date: 20000, minute_et: 570 },
  last: { date: 20004, minute_et: 960 },
  spot: 4712.5,
  source: { pulled_from: { vendor: "theta", version: "v3" }, days_cached: 2, days_pulled: 3 },
};

const ok = (val) => [{ ok: true, val }];

export function start_answers(overrides = {}) {
  return {
    engine_version: ok("0.1.0"),
    default_strategy: ok(DEFAULT_STRATEGY),
    loaded_chain: ok(null),
    saved_strategies: ok([]),
    default_sweep: ok({ base: DEFAULT_STRATEGY, axes: [] }),
    detect_terminal: ok(null),
    cache_usage: ok([]),
    data_settings: ok({ databento_key_set: false, databento_serves_opra: false }),
    price_option: ok(REFERENCE_PRICE),
    app_version: ok("1.0.6"),
    ...overrides,
  };
}
