import { useMemo } from "preact/hooks";
import { Toolbar } from "../../blocks/blocks";
import { format_count } from "../../formats";
import type { Trade } from "../../records";
import { SHOWN_TRADES, trade_cells } from "./trade_cells";

function TradeRow({ number, trade }: { number: number; trade: Trade }) {
  const cells = trade_cells(trade);
  return (
    <tr>
      <td class="rank">{number}</td>
      <td>{cells.entry}</td>
      <td>{cells.exit}</td>
      <td>{cells.reason}</td>
      <td class="num">{cells.credit}</td>
      <td class="num">{cells.margin}</td>
      <td class={`num ${cells.tone}`}>{cells.pnl}</td>
    </tr>
  );
}

type TradesTableProps = { trades: Trade[]; show_all: boolean; on_show_all: () => void };

// The first rows only, until the user asks for every trade.
export function TradesTable({ trades, show_all, on_show_all }: TradesTableProps) {
  const hidden = !show_all && trades.length > SHOWN_TRADES;
  const rows = useMemo(
    () =>
      (hidden ? trades.slice(0, SHOWN_TRADES) : trades).map((trade, i) => (
        <TradeRow key={i} number={i + 1} trade={trade} />
      )),
    [trades, hidden],
  );
  return (
    <>
      <table>
        <thead>
          <tr>
            <th class="rank">#</th>
            <th>Entry</th>
            <th>Exit</th>
            <th>Reason</th>
            <th class="num">Credit</th>
            <th class="num">Margin</th>
            <th class="num">P&amp;L</th>
          </tr>
        </thead>
        <tbody>{rows}</tbody>
      </table>
      {hidden && (
        <Toolbar>
          <button type="button" class="toggle" onClick={on_show_all}>
            Show all {format_count(trades.length)} trades
          </button>
        </Toolbar>
      )}
    </>
  );
}
