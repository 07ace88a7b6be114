// The five tabs in the order of the tab row; each is mounted at start and stays mounted.
import type { FunctionComponent } from "preact";
import type { TabName, TabProps } from "../shell_state";
import { BacktestsTab } from "./backtests/backtests_tab";
import { DataTab } from "./data/data_tab";
import { SettingsTab } from "./settings/settings_tab";
import { StrategiesTab } from "./strategies/strategies_tab";
import { SweepsTab } from "./sweeps/sweeps_tab";

export const TABS: Readonly<Record<TabName, FunctionComponent<TabProps>>> = {
  Strategies: StrategiesTab,
  Backtests: BacktestsTab,
  Sweeps: SweepsTab,
  Data: DataTab,
  Settings: SettingsTab,
};
