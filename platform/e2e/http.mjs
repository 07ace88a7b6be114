// Raw HTTP to the test host with full control of Host and Origin, which fetch would not give.
import http from "node:http";

export function request(host, { method = "GET", path = "/", headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: "127.0.0.1", port: host.port, method, path, headers, setHost: false, agent: false },
      (res) => {
        const chunks = [];
        res.on("data", (chunk) => chunks.push(chunk));
        res.on("end", () =>
          resolve({
            status: res.statusCode,
            headers: res.headers,
            text: Buffer.concat(chunks).toString("utf8"),
          }),
        );
      },
    );
    req.on("error", reject);
    if (body !== undefined) req.end(body);
    else req.end();
  });
}

// A well-formed call, with any header overridden or removed (undefined).
export function invokeHeaders(host, overrides = {}) {
  const headers = {
    Host: host.host,
    Origin: host.origin,
    "X-Kestrune-Token": host.token,
    "Content-Type": "application/json",
    ...overrides,
  };
  for (const [name, value] of Object.entries(headers)) {
    if (value === undefined) delete headers[name];
  }
  return headers;
}

export function invoke(host, cmd, args = {}, overrides = {}) {
  return request(host, {
    method: "POST",
    path: "/__invoke",
    headers: invokeHeaders(host, overrides),
    body: JSON.stringify({ cmd, args }),
  });
}

export function ndjson(text) {
  return text
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => JSON.parse(line));
}
