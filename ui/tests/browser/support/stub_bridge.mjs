// A scripted bridge for browser tests, served as "/__bridge.js" like a host's own.
//
// answers: { command: [{ ok, val }, ...] }  consecutive calls take the next answer, the last repeats;
//          a command without answers is refused like an unknown one.
// held:    [command, ...]  calls of these wait until the test releases them (window.__stub.release),
//          and may meanwhile receive channel messages (window.__stub.send).
// Every call is recorded in window.__stub.calls as { cmd, args } with channels in their JSON form.
export function stub_bridge_script({ answers = {}, held = [] } = {}) {
  return `(() => {
  const answers = ${JSON.stringify(answers)};
  const held = new Set(${JSON.stringify(held)});
  const used = {};
  const pending = [];
  const calls = [];
  let next_channel = 1;

  function answer_for(cmd) {
    const list = answers[cmd];
    if (!list || list.length === 0) return { ok: false, val: "Command " + cmd + " not found" };
    const index = Math.min(used[cmd] ?? 0, list.length - 1);
    used[cmd] = (used[cmd] ?? 0) + 1;
    return list[index];
  }

  function channels_of(args) {
    return Object.values(args ?? {}).filter((value) => value && value.__is_channel);
  }

  const settle = (answer) => (answer.ok ? Promise.resolve(answer.val) : Promise.reject(answer.val));

  window.__stub = {
    calls,
    pending_count(cmd) {
      return pending.filter((call) => call.cmd === cmd).length;
    },
    send(cmd, message) {
      for (const call of pending) if (call.cmd === cmd) for (const c of call.channels) c.handler(message);
    },
    release(cmd) {
      for (const call of pending.filter((call) => call.cmd === cmd)) {
        pending.splice(pending.indexOf(call), 1);
        call.resolve();
      }
    },
  };

  window.__kestrune = {
    invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
      const answer = answer_for(cmd);
      if (!held.has(cmd)) return settle(answer);
      return new Promise((resolve) => {
        pending.push({ cmd, channels: channels_of(args), resolve: () => resolve(settle(answer)) });
      });
    },
    channel(handler) {
      const id = next_channel++;
      return { __is_channel: true, handler, toJSON: () => ({ __channel: id }) };
    },
  };
})();
`;
}
