import { useLayoutEffect, useRef } from "preact/hooks";
import type { TabName } from "../shell_state";

// The tabs share one scrolling content area; each tab keeps its own place in it. A tab shows where
// it was left, and at its top on its first visit.
export function use_tab_scroll(active: TabName) {
  const area = useRef<HTMLElement>(null);
  const places = useRef(new Map<TabName, number>());
  useLayoutEffect(() => {
    if (area.current) area.current.scrollTop = places.current.get(active) ?? 0;
  }, [active]);
  // Called before another tab is shown, while the area still shows the one being left.
  const leave = () => {
    if (area.current) places.current.set(active, area.current.scrollTop);
  };
  return { area, leave };
}
