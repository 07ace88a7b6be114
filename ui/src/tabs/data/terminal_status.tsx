import { Note, Status, Toolbar } from "../../blocks/blocks";
import { Button } from "../../blocks/button";
import { terminal_note_shown, terminal_status, TERMINAL_NOTE } from "./source_status";
import type { TerminalVersion } from "./window_form";

type TerminalStatusProps = { probing: boolean; version: TerminalVersion | null; probe: () => void };

export function TerminalStatus({ probing, version, probe }: TerminalStatusProps) {
  const row = terminal_status(probing, version);
  return (
    <>
      <Toolbar>
        <Status state={row.state}>{row.text}</Status>
        <Button class="toggle" disabled={probing} onClick={probe}>
          Check again
        </Button>
      </Toolbar>
      {terminal_note_shown(probing, version) && <Note>{TERMINAL_NOTE}</Note>}
    </>
  );
}
