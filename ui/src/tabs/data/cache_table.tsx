import { useState } from "preact/hooks";
import { ErrorLine, Note } from "../../blocks/blocks";
import { Button, SteadyCaption } from "../../blocks/button";
import { use_removal_focus } from "../../blocks/removal_focus";
import { cache_usage, clear_cached_series } from "../../commands";
import { describe_error } from "../../describe_error";
import type { SeriesKey, SeriesSummary } from "../../records";
import { CACHE_HEADERS, same_series, series_cells } from "./cache_cells";

const EMPTY_NOTE =
  "Nothing cached yet. History you download is kept on this machine, so loading the same window again costs " +
  "nothing and needs no vendor.";

type CacheTableProps = { list: SeriesSummary[]; set_list: (list: SeriesSummary[]) => void };

export function CacheTable({ list, set_list }: CacheTableProps) {
  const [clearing, set_clearing] = useState<SeriesKey | null>(null);
  const [error, set_error] = useState<string | null>(null);
  const rows = use_removal_focus<HTMLTableSectionElement>();

  // No confirmation: a cleared series is downloaded again by the next load that needs it. The
  // list is read again even after a failed clear, which may have removed some days.
  const clear = (key: SeriesKey, index: number) => {
    set_clearing(key);
    set_error(null);
    const fail = (failure: unknown) => set_error(describe_error(failure));
    clear_cached_series(key)
      .catch(fail)
      .then(() =>
        cache_usage().then((list) => {
          rows.removing(index);
          set_list(list);
        }, fail),
      )
      .finally(() => set_clearing(null));
  };

  return (
    <>
      {list.length === 0 ? (
        <Note>{EMPTY_NOTE}</Note>
      ) : (
        <table>
          <thead>
            <tr>
              {CACHE_HEADERS.map((header, column) => (
                <th key={header} class={column >= 2 ? "num" : undefined}>
                  {header}
                </th>
              ))}
              <th />
            </tr>
          </thead>
          <tbody ref={rows.list}>
            {list.map((series, index) => {
              const being_cleared = clearing !== null && same_series(clearing, series.key);
              return (
                <tr key={`${series.key.option_root} ${series.key.interval_minutes}`}>
                  {series_cells(series).map((cell, column) => (
                    <td key={column} class={column >= 2 ? "num" : undefined}>
                      {cell}
                    </td>
                  ))}
                  <td class="num">
                    <Button class="toggle" disabled={clearing !== null} onClick={() => clear(series.key, index)}>
                      <SteadyCaption idle="Clear" busy="Clearing…" acting={being_cleared} />
                    </Button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      <ErrorLine text={error} />
    </>
  );
}
