import { useRef, useState } from "preact/hooks";
import { ErrorLine, Note, Status, Toolbar } from "../../blocks/blocks";
import { Button, SteadyCaption } from "../../blocks/button";
import { clear_databento_key, save_databento_key } from "../../commands";
import { describe_error } from "../../describe_error";
import type { DataSettingsView } from "../../records";
import { key_placeholder, key_saved, key_status } from "./source_status";

const KEY_NOTE =
  "The key is checked against Databento and then kept on this machine. Downloads are billed to your own " +
  "account, so pull the window you need and stop. SPX is the cheap one here. SPY option history costs many " +
  "times more, and a Theta Terminal subscription is the better path for it.";

type KeyBoxProps = {
  settings: DataSettingsView | null;
  set_settings: (settings: DataSettingsView) => void;
};

// Mounted only while Databento is the chosen source, so leaving it drops the typed text, the busy
// flag and the error.
export function KeyBox({ settings, set_settings }: KeyBoxProps) {
  const [text, set_text] = useState("");
  const [busy, set_busy] = useState(false);
  const [error, set_error] = useState<string | null>(null);
  const clear_button = useRef<HTMLButtonElement>(null);
  const key_input = useRef<HTMLInputElement>(null);

  // The typed key leaves the page once the core has it.
  const act = (command: () => Promise<DataSettingsView>) => {
    set_busy(true);
    set_error(null);
    command()
      .then(
        (answer) => {
          // Clear key goes once no key is saved: a focus on it moves to the key's input.
          const clear_focused = clear_button.current === document.activeElement;
          if (clear_focused && !answer.databento_key_set) key_input.current?.focus();
          set_settings(answer);
          set_text("");
        },
        (failure) => set_error(describe_error(failure)),
      )
      .finally(() => set_busy(false));
  };

  const row = key_status(settings);
  return (
    <>
      <Toolbar>
        <Status state={row.state}>{row.text}</Status>
        {key_saved(settings) && (
          <Button class="toggle" ref={clear_button} disabled={busy} onClick={() => act(clear_databento_key)}>
            Clear key
          </Button>
        )}
      </Toolbar>
      <div class="key-row" style={{ marginTop: "12px" }}>
        <input
          ref={key_input}
          type="password"
          autocomplete="off"
          spellcheck={false}
          aria-label="Databento API key"
          placeholder={key_placeholder(settings)}
          value={text}
          onInput={(event) => set_text(event.currentTarget.value)}
        />
        <Button class="toggle" disabled={busy || text.trim() === ""} onClick={() => act(() => save_databento_key(text))}>
          <SteadyCaption idle="Save key" busy="Checking…" acting={busy} />
        </Button>
      </div>
      <ErrorLine text={error} />
      <Note>{KEY_NOTE}</Note>
    </>
  );
}
