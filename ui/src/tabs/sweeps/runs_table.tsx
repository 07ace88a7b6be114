// Every run of a result as one row: its axis values, then its figures.
import type { SweepResult } from "../../records";
import { run_axis_values, run_cells, RUN_COLUMNS } from "./run_texts";

export function RunsTable({ result }: { result: SweepResult }) {
  return (
    <table>
      <thead>
        <tr>
          {result.axis_labels.map((label, axis) => (
            <th key={`axis ${axis}`}>{label}</th>
          ))}
          {RUN_COLUMNS.map((column) => (
            <th class="num" key={column}>
              {column}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {result.runs.map((run, index) => (
          <tr key={index}>
            {run_axis_values(result, run).map((text, axis) => (
              <td key={`axis ${axis}`}>{text}</td>
            ))}
            {run_cells(run).map((cell, column) => (
              <td key={column} class={cell.tone ? `num ${cell.tone}` : "num"}>
                {cell.text}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
