// A stand-in page until the real one is built: asks the core for its version and the built-in
// strategy, then runs one back-test on the generated market.
const root = document.getElementById("root");

function row(list, label, id) {
  const term = document.createElement("dt");
  term.textContent = label;
  const value = document.createElement("dd");
  value.id = id;
  value.textContent = "…";
  list.append(term, value);
  return value;
}

function describe(failure) {
  return typeof failure === "string" ? failure : JSON.stringify(failure);
}

const title = document.createElement("h1");
title.textContent = "Kestrune";
root.append(title);

const bridge = window.__kestrune;
if (!bridge) {
  const note = document.createElement("p");
  note.textContent = "Browser preview. Start the application with make run to connect the engine.";
  root.append(note);
} else {
  const list = document.createElement("dl");
  root.append(list);
  const version = row(list, "Engine", "engine-version");
  const strategy = row(list, "Strategy", "strategy");
  const backtest = row(list, "Synthetic back-test", "backtest");
  const show = (target, text, failed) => {
    target.textContent = text;
    target.classList.toggle("error", failed);
  };

  bridge.invoke("engine_version", {}).then(
    (answer) => show(version, answer, false),
    (failure) => show(version, describe(failure), true),
  );
  bridge.invoke("default_strategy", {}).then(
    (spec) => {
      show(strategy, spec.name ?? JSON.stringify(spec), false);
      bridge.invoke("run_synthetic_backtest", { req: { spec } }).then(
        (result) => show(backtest, `${result.trades?.length ?? 0} trades`, false),
        (failure) => show(backtest, describe(failure), true),
      );
    },
    (failure) => {
      show(strategy, describe(failure), true);
      show(backtest, "not run", true);
    },
  );
}
