import type { BacktestStats } from "../../records";
import { stat_cards } from "./stat_cards";

export function StatsGrid({ stats }: { stats: BacktestStats }) {
  return (
    <div class="stats">
      {stat_cards(stats).map((card) => (
        <div class="stat" key={card.caption}>
          <span class="muted">{card.caption}</span>
          <strong class={card.tone ?? undefined} style={{ "--figure-chars": card.value.length }}>
            {card.value}
          </strong>
          <span class={card.tone === null ? "sub" : `sub ${card.tone}`}>{card.sub}</span>
        </div>
      ))}
    </div>
  );
}
