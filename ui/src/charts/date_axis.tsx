import type { AxisLabel } from "./quarter_labels";
import { coordinate } from "./chart_path";

// The quarter labels under a plot, centred on their points.
export function DateAxis({ labels, height }: { labels: AxisLabel[]; height: number }) {
  return (
    <g>
      {labels.map((label) => (
        <text
          class="tick"
          key={label.text + label.x}
          x={coordinate(label.x)}
          y={height - 8}
          text-anchor="middle"
        >
          {label.text}
        </text>
      ))}
    </g>
  );
}
