import { format_fixed, format_percent } from "../../formats";
import { largest_change, month_colour, type MonthChange } from "./monthly_changes";

const MONTH_NAMES = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

function MonthCell({ change, largest }: { change: MonthChange | undefined; largest: number }) {
  if (change === undefined) return <div class="month empty" />;
  const month = String(change.month).padStart(2, "0");
  return (
    <div
      class="month"
      title={`${change.year}-${month} ${format_percent(change.change, 2)}`}
      style={{ background: month_colour(change.change, largest) }}
    >
      {format_fixed(change.change, 1)}
    </div>
  );
}

// One row per year with a month in it, twelve cells each.
export function MonthlyGrid({ changes }: { changes: MonthChange[] }) {
  const largest = largest_change(changes);
  const by_year = new Map<number, (MonthChange | undefined)[]>();
  for (const change of changes) {
    const row = by_year.get(change.year) ?? new Array<MonthChange | undefined>(12).fill(undefined);
    row[change.month - 1] = change;
    by_year.set(change.year, row);
  }
  return (
    <div class="months">
      <div class="months-row" style={{ display: "contents" }}>
        <div class="months-head" />
        {MONTH_NAMES.map((name) => (
          <div class="months-head" key={name}>
            {name}
          </div>
        ))}
      </div>
      {[...by_year.entries()].map(([year, row]) => (
        <div class="months-row" key={year} style={{ display: "contents" }}>
          <div class="months-head">{year}</div>
          {row.map((change, i) => (
            <MonthCell key={i} change={change} largest={largest} />
          ))}
        </div>
      ))}
    </div>
  );
}
