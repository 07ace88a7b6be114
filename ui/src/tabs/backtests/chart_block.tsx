import type { JSX } from "preact";
import { useMemo } from "preact/hooks";
import { Block, Field } from "../../blocks/blocks";
import { SelectInput } from "../../inputs/select_input";
import type { BacktestResult } from "../../records";
import { VIEW_CAPTIONS, VIEW_CHOICES, type BacktestView } from "./backtest_views";
import { drawdown_layout, equity_layout } from "./curve_layouts";
import { DistributionChart } from "./distribution_chart";
import { distribution_layout } from "./distribution_layout";
import { exit_breakdown } from "./exit_breakdown";
import { ExitReasons } from "./exit_reasons";
import { DrawdownChart, EquityChart } from "./line_charts";
import { monthly_changes } from "./monthly_changes";
import { MonthlyGrid } from "./monthly_grid";

// What a view draws, built from the result once: a long curve is costly to reduce.
type Built = <T>(build: () => T) => T;

function draw(view: BacktestView, result: BacktestResult, built: Built): JSX.Element | null {
  switch (view) {
    case "equity": {
      const layout = built(() => equity_layout(result.equity_curve));
      return layout && <EquityChart layout={layout} />;
    }
    case "drawdown": {
      const layout = built(() => drawdown_layout(result.equity_curve));
      return layout && <DrawdownChart layout={layout} />;
    }
    case "monthly": {
      if (result.equity_curve.length < 2) return null;
      return <MonthlyGrid changes={built(() => monthly_changes(result.equity_curve))} />;
    }
    case "distribution": {
      const layout = built(() => distribution_layout(result.trades));
      return layout && <DistributionChart layout={layout} />;
    }
    case "exits": {
      if (result.trades.length === 0) return null;
      return <ExitReasons totals={built(() => exit_breakdown(result.trades))} />;
    }
  }
}

type ChartBlockProps = {
  result: BacktestResult;
  view: BacktestView;
  on_view: (view: BacktestView) => void;
};

export function ChartBlock({ result, view, on_view }: ChartBlockProps) {
  const cache = useMemo(() => new Map<BacktestView, unknown>(), [result]);
  const built: Built = <T,>(build: () => T): T => {
    if (!cache.has(view)) cache.set(view, build());
    return cache.get(view) as T;
  };
  const select = (
    <Field caption="View" inline>
      <SelectInput value={view} choices={VIEW_CHOICES} on_change={on_view} />
    </Field>
  );
  return (
    <Block title={VIEW_CAPTIONS[view]} aside={select}>
      {draw(view, result, built)}
    </Block>
  );
}
