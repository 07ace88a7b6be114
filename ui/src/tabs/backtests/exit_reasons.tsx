import { format_count, format_short_money } from "../../formats";
import { exit_reason_labels } from "../../texts";
import type { ReasonTotal } from "./exit_breakdown";

export function ExitReasons({ totals }: { totals: ReasonTotal[] }) {
  const most = totals.reduce((largest, total) => Math.max(largest, total.count), 0);
  return (
    <div class="breakdown">
      {totals.map((total) => (
        <div class="breakdown-row" key={total.reason}>
          <span class="breakdown-label">{exit_reason_labels[total.reason]}</span>
          <div class="breakdown-track">
            <div class="breakdown-bar" style={{ width: `${(total.count / most) * 100}%` }} />
          </div>
          <span class="breakdown-count">{format_count(total.count)}</span>
          <span class={`breakdown-pnl ${total.pnl >= 0 ? "pos" : "neg"}`}>
            {format_short_money(total.pnl)}
          </span>
        </div>
      ))}
    </div>
  );
}
