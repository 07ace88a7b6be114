// Serves the built page on 127.0.0.1 under the production content security policy. Given a bridge
// script, it does what the loopback test host does with its own: serves it as "/__bridge.js" and
// names it in index.html ahead of the page's module.
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";

export const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; connect-src 'self'";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
};

export function dist_dir() {
  return process.env.KESTRUNE_UI_DIST ?? new URL("../../../dist", import.meta.url).pathname;
}

const BRIDGE_TAG = '<script src="/__bridge.js"></script>';

// bridge_script: the text of "/__bridge.js"; none for a host without a bridge (preview mode).
// extra: further files by path, served in place of the built ones.
export async function serve_page(bridge_script = null, extra = {}) {
  const root = dist_dir();
  const page = await readFile(join(root, "index.html"), "utf8");
  const index_html = bridge_script === null ? page : page.replace("<script", `${BRIDGE_TAG}<script`);
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    const headers = { "Content-Security-Policy": POLICY, "Cache-Control": "no-store" };
    if (path === "/__bridge.js" && bridge_script !== null) {
      response.writeHead(200, { ...headers, "Content-Type": TYPES[".js"] });
      return response.end(bridge_script);
    }
    const file = path === "/" ? "/index.html" : normalize(path);
    const type = TYPES[extname(file)];
    if (file === "/index.html") {
      response.writeHead(200, { ...headers, "Content-Type": type });
      return response.end(index_html);
    }
    if (Object.hasOwn(extra, file)) {
      response.writeHead(200, { ...headers, "Content-Type": type });
      return response.end(extra[file]);
    }
    if (!type || !file.startsWith("/assets/")) {
      response.writeHead(404, headers);
      return response.end();
    }
    try {
      const body = await readFile(join(root, file));
      response.writeHead(200, { ...headers, "Content-Type": type });
      response.end(body);
    } catch {
      response.writeHead(404, headers);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
