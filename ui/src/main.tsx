import { render } from "preact";
import { App } from "./app";
import { find_bridge } from "./bridge";

render(<App connected={find_bridge() !== null} />, document.getElementById("root")!);
