import { useState } from "preact/hooks";
import { Block, ErrorLine, Facts, Note, Strip } from "../../blocks/blocks";
import { Button, SteadyCaption } from "../../blocks/button";
import { Exports } from "../../blocks/exports";
import { export_backtest_csv, run_loaded_backtest, run_synthetic_backtest } from "../../commands";
import { describe_error } from "../../describe_error";
import { format_count } from "../../formats";
import type { BacktestResult, ExportKind } from "../../records";
import { chain_facts } from "../../texts";
import type { TabProps } from "../../shell_state";
import type { BacktestView } from "./backtest_views";
import { ChartBlock } from "./chart_block";
import { spec_facts } from "./strategy_facts";
import { StatsGrid } from "./stats_grid";
import { skipped_note } from "./trade_cells";
import { TradesTable } from "./trades_table";

const EXPORTS: [string, ExportKind][] = [
  ["Export trades", "trades"],
  ["Export equity", "equity"],
  ["Export stats", "stats"],
];

function ResultView({ result, view, on_view, show_all, on_show_all }: ResultViewProps) {
  const exports = EXPORTS.map(([label, kind]) => ({ label, run: () => export_backtest_csv(kind, result) }));
  const skipped = result.stats.skipped_entries;
  return (
    <>
      <StatsGrid stats={result.stats} />
      <ChartBlock result={result} view={view} on_view={on_view} />
      <Block title={`Trades (${format_count(result.trades.length)})`} aside={<Exports items={exports} />}>
        <TradesTable trades={result.trades} show_all={show_all} on_show_all={on_show_all} />
        {skipped > 0 && <Note>{skipped_note(skipped)}</Note>}
      </Block>
    </>
  );
}

type ResultViewProps = {
  result: BacktestResult;
  view: BacktestView;
  on_view: (view: BacktestView) => void;
  show_all: boolean;
  on_show_all: () => void;
};

// One back-test of the working strategy: on the loaded chain when the shell holds one, else on the
// generated market. A result stays until the next successful run.
export function BacktestsTab({ shell }: TabProps) {
  const [view, set_view] = useState<BacktestView>("equity");
  const [result, set_result] = useState<BacktestResult | null>(null);
  const [running, set_running] = useState(false);
  const [error, set_error] = useState<string | null>(null);
  const [show_all, set_show_all] = useState(false);
  const strategy = shell.strategy;

  const run = () => {
    if (strategy === null) return;
    set_running(true);
    set_error(null);
    const call = shell.chain === null ? run_synthetic_backtest(strategy) : run_loaded_backtest(strategy);
    call.then(set_result, (failure) => set_error(describe_error(failure))).finally(() => set_running(false));
  };

  const action = (
    <Button class="run" disabled={running || strategy === null} onClick={run}>
      <SteadyCaption idle="Run backtest" busy="Running…" acting={running} />
    </Button>
  );
  const waiting_note =
    shell.chain === null
      ? "No chain is loaded, so a run uses a generated one. Load real history under Data."
      : "Run the strategy to see how it would have traded this window.";
  return (
    <div class="panel wide">
      <Strip title={strategy?.name ?? "No strategy"} facts={chain_facts(shell.chain)} action={action}>
        {strategy !== null && <Facts items={spec_facts(strategy)} />}
      </Strip>
      <ErrorLine text={error} />
      {result === null ? (
        <Note>{waiting_note}</Note>
      ) : (
        <ResultView
          result={result}
          view={view}
          on_view={set_view}
          show_all={show_all}
          on_show_all={() => set_show_all(true)}
        />
      )}
    </div>
  );
}
