#include "platform/bridge_script.hpp"

namespace kestrune {
namespace {

// makeBridge(send): send(id, cmd, args) must serialise args synchronously, so the channels a
// call carries are known; it returns receive(message) for {"ch","msg"} and {"id","ok","val"}.
constexpr std::string_view kBridgeCore = R"js(
  const makeBridge = (send) => {
    let nextCall = 1;
    let nextChannel = 1;
    const handlers = new Map();
    const pending = new Map();
    let carried = null;

    const channel = (handler) => {
      const id = nextChannel++;
      handlers.set(id, handler);
      return Object.freeze({
        toJSON() {
          if (carried) carried.push(id);
          return { __channel: id };
        },
      });
    };

    const invoke = (cmd, args = {}) =>
      new Promise((resolve, reject) => {
        const id = nextCall++;
        carried = [];
        try {
          send(id, cmd, args);
          pending.set(id, { resolve, reject, channels: carried });
        } catch (failure) {
          reject(String(failure));
        } finally {
          carried = null;
        }
      });

    // A throwing handler must not stop later messages; its error still reaches the console.
    const toHandler = (id, message) => {
      const handler = handlers.get(id);
      if (typeof handler !== "function") return;
      try {
        handler(message);
      } catch (failure) {
        queueMicrotask(() => {
          throw failure;
        });
      }
    };

    const receive = (message) => {
      if ("ch" in message) {
        toHandler(message.ch, message.msg);
        return;
      }
      const call = pending.get(message.id);
      if (!call) return;
      pending.delete(message.id);
      for (const id of call.channels) handlers.delete(id);
      if (message.ok) call.resolve(message.val);
      else call.reject(message.val);
    };

    Object.defineProperty(window, "__kestrune", {
      value: Object.freeze({ invoke, channel }),
      enumerable: false,
      writable: false,
      configurable: false,
    });
    return receive;
  };
)js";

constexpr std::string_view kWindowTransport = R"js(
  const handler = window.webkit.messageHandlers.kestrune;
  const post = handler.postMessage.bind(handler);
  // The key and id travel beside the body, so a body the core cannot read still gets its answer.
  const receive = makeBridge((id, cmd, args) => {
    post({ key, id, body: JSON.stringify({ cmd, args }) });
  });
  Object.defineProperty(window, "__kestruneDeliver", {
    value: (text) => {
      for (const message of JSON.parse(text)) receive(message);
    },
    enumerable: false,
    writable: false,
    configurable: false,
  });
)js";

constexpr std::string_view kTesthostTransport = R"js(
  const token = new URLSearchParams(location.hash.slice(1)).get("token");
  if (token) {
    history.replaceState(null, "", location.pathname + location.search);
    const readLines = async (response, onLine) => {
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      let buffered = "";
      for (;;) {
        const { value, done } = await reader.read();
        buffered += decoder.decode(value, { stream: !done });
        let end;
        while ((end = buffered.indexOf("\n")) >= 0) {
          const line = buffered.slice(0, end);
          buffered = buffered.slice(end + 1);
          if (line) onLine(JSON.parse(line));
        }
        if (done) return;
      }
    };
    const call = async (id, body, receive) => {
      let answered = false;
      try {
        const response = await fetch("/__invoke", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Kestrune-Token": token },
          body,
        });
        // 400: the host could not read the call; its text is the call's rejection, as in the window.
        if (response.status === 400) {
          answered = true;
          receive({ id, ok: false, val: (await response.text()).trim() });
          return;
        }
        if (!response.ok) {
          throw new Error(`${response.status} ${(await response.text()).trim()}`);
        }
        await readLines(response, (line) => {
          if ("ch" in line) {
            receive(line);
          } else {
            answered = true;
            receive({ id, ok: line.ok, val: line.val });
          }
        });
        if (!answered) throw new Error("the answer ended without a result");
      } catch (failure) {
        if (!answered) receive({ id, ok: false, val: `bridge failure: ${failure.message}` });
      }
    };
    const receive = makeBridge((id, cmd, args) => {
      const body = JSON.stringify({ cmd, args });
      queueMicrotask(() => call(id, body, receive));
    });
  }
)js";

std::string wrap(std::string_view preamble, std::string_view transport) {
  std::string script = "(() => {\n\"use strict\";\n";
  script += preamble;
  script += kBridgeCore;
  script += transport;
  script += "})();\n";
  return script;
}

}  // namespace

std::string window_bridge_script(std::string_view key) {
  // The key is hex digits only, so it needs no escaping inside the literal.
  return wrap("const key = \"" + std::string(key) + "\";\n", kWindowTransport);
}

std::string testhost_bridge_script() {
  return wrap("", kTesthostTransport);
}

}  // namespace kestrune
