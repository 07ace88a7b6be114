import { useEffect, useState } from "preact/hooks";
import { ErrorLine, Note, Toolbar } from "../../blocks/blocks";
import { Button } from "../../blocks/button";
import { app_restart, app_version, update_check, update_install } from "../../commands";
import { describe_error } from "../../describe_error";
import { AWAITED } from "../../formats";
import type { Update } from "../../records";
import {
  available_text,
  download_percent,
  empty_tally,
  tally_download,
  type UpdateState,
} from "./update_state";

export function UpdatesBlock() {
  const [version, set_version] = useState<string | null>(null);
  const [update, set_update] = useState<UpdateState>({ state: "idle" });
  // The version being installed: the states after `available` do not carry it.
  const [found, set_found] = useState<string | null>(null);

  useEffect(() => {
    app_version().then(set_version, () => {});
  }, []);

  const fail = (failure: unknown) => set_update({ state: "failed", message: describe_error(failure) });

  const check = () => {
    set_update({ state: "checking" });
    update_check().then(
      (answer) => set_update(answer === null ? { state: "current" } : { state: "available", update: answer }),
      fail,
    );
  };

  const install = (chosen: Update) => {
    set_found(chosen.version);
    set_update({ state: "downloading", percent: 0 });
    let tally = empty_tally;
    update_install((event) => {
      tally = tally_download(tally, event);
      if (event.event === "Progress") set_update({ state: "downloading", percent: download_percent(tally) });
    }).then(() => set_update({ state: "ready" }), fail);
  };

  const restart = () => {
    app_restart().catch(() => {});
  };

  return (
    <>
      <table>
        <thead>
          <tr>
            <th>This copy</th>
            <th class="num">Version</th>
          </tr>
        </thead>
        <tbody>
          <tr>
            <td>Kestrune</td>
            <td class="num">{version ?? AWAITED}</td>
          </tr>
          <tr>
            <td>Available</td>
            <td class="num">{available_text(update, found)}</td>
          </tr>
        </tbody>
      </table>
      <ErrorLine text={update.state === "failed" ? update.message : null} />
      <div style={{ marginTop: "14px" }}>
        <Toolbar>
          <UpdateButton update={update} check={check} install={install} restart={restart} />
          {update.state === "downloading" && <span class="muted">Downloading {update.percent}%</span>}
        </Toolbar>
      </div>
      <Note>Quote the version above if you write in about a problem.</Note>
    </>
  );
}

type UpdateButtonProps = {
  update: UpdateState;
  check: () => void;
  install: (update: Update) => void;
  restart: () => void;
};

// One button through every state, so it keeps the focus as it changes.
function UpdateButton({ update, check, install, restart }: UpdateButtonProps) {
  if (update.state === "available") {
    return (
      <Button class="run" onClick={() => install(update.update)}>
        Install {update.update.version}
      </Button>
    );
  }
  if (update.state === "ready") {
    return (
      <Button class="run" onClick={restart}>
        Restart to finish
      </Button>
    );
  }
  return (
    <Button class="toggle" disabled={update.state === "checking" || update.state === "downloading"} onClick={check}>
      {update.state === "checking" ? "Checking…" : "Check for updates"}
    </Button>
  );
}
