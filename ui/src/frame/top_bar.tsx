import { TAB_NAMES, type TabName } from "../shell_state";
import { Brand } from "./brand";

type TopBarProps = { active: TabName; on_select: (tab: TabName) => void };

export function TopBar({ active, on_select }: TopBarProps) {
  return (
    <header class="topbar">
      <Brand />
      <nav class="tabs">
        {TAB_NAMES.map((name) => (
          <button
            type="button"
            key={name}
            class={name === active ? "tab active" : "tab"}
            onClick={() => on_select(name)}
          >
            {name}
          </button>
        ))}
      </nav>
    </header>
  );
}
