import { useLayoutEffect, useRef } from "preact/hooks";

// Rows that remove themselves with a button of their own: when the removed row held the focus, the
// button of the row now at its place (or of the new last row) takes it, so the focus does not fall
// to the page body with the row.
export function use_removal_focus<T extends HTMLElement>() {
  const list = useRef<T>(null);
  const pending = useRef<number | null>(null);
  useLayoutEffect(() => {
    const index = pending.current;
    if (index === null) return;
    pending.current = null;
    const rows = list.current?.children ?? [];
    rows[Math.min(index, rows.length - 1)]?.querySelector("button")?.focus();
  });
  // Called just before the rows change, with the place of the row whose button acted.
  const removing = (index: number) => {
    if (list.current?.contains(document.activeElement)) pending.current = index;
  };
  return { list, removing };
}
