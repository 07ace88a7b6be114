// Turns every failure value that reaches the page into the sentence the user reads. A command
// error is {error, detail?}; the kinds that carry a lower error nest it as the detail in the same
// form. Refused synthetic runs arrive with the engine's own error, and bridge failures as text.

type ErrorShaped = { error: string; detail?: unknown };

export function is_error_shaped(value: unknown): value is ErrorShaped {
  return typeof value === "object" && value !== null && typeof (value as ErrorShaped).error === "string";
}

// A detail as it is inserted into a sentence.
function text_of(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

function detail_of(value: ErrorShaped): unknown {
  return value.detail ?? null;
}

// The named member of a detail object as text; empty when there is no such plain value.
export function member_text(detail: unknown, name: string): string {
  if (typeof detail !== "object" || detail === null) return "";
  return text_of((detail as Record<string, unknown>)[name]);
}

export function sentence_case(text: string): string {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  const first = String.fromCodePoint(trimmed.codePointAt(0)!);
  const sentence = first.toUpperCase() + trimmed.slice(first.length);
  return /[.!?]$/.test(sentence) ? sentence : `${sentence}.`;
}

export function generic_error_text(value: ErrorShaped): string {
  const words = value.error.replaceAll("_", " ");
  const detail = detail_of(value);
  if (detail === null) return sentence_case(words);
  if (is_error_shaped(detail)) return `${sentence_case(words)} ${describe_error(detail)}`;
  if (typeof detail === "object") {
    const plain = Object.values(detail)
      .filter((member) => member !== null && member !== undefined && typeof member !== "object")
      .map(text_of);
    return sentence_case(plain.length > 0 ? `${words} (${plain.join(", ")})` : words);
  }
  return sentence_case(`${words} (${text_of(detail)})`);
}

export const terminal_error_texts: Readonly<Record<string, string>> = {
  PERMISSION: "Your ThetaData subscription does not include this data",
  NO_IMPL: "The Theta Terminal does not support this request",
  OS_LIMIT: "The Theta Terminal is limiting requests. Wait a moment and load again",
  GENERAL: "The Theta Terminal reported a general error",
  NO_DATA: "The Theta Terminal has no data for this request",
  INVALID_PARAMS: "The Theta Terminal rejected the request parameters",
  DISCONNECTED: "The Theta Terminal has lost its connection to ThetaData",
  TERMINAL_PARSE: "The Theta Terminal could not parse the request",
  WRONG_IP: "ThetaData refused the request from this IP address",
  NO_PAGE_FOUND: "The Theta Terminal lost the next page of a paged answer",
  LARGE_REQUEST:
    "The request is too large for the Theta Terminal. Load a shorter window or a lower Max DTE",
  SERVER_STARTING: "ThetaData's servers are still starting. Wait a minute and load again",
  UNCAUGHT_ERROR: "The Theta Terminal hit an internal error",
};

function terminal_text(lower: ErrorShaped): string {
  const detail = detail_of(lower);
  switch (lower.error) {
    case "unreachable": {
      const url = member_text(detail, "url");
      const cause = member_text(detail, "cause");
      // Case-blind: libcurl words its time-out as "Timeout was reached".
      if (cause.toLowerCase().includes("timeout")) {
        return `The Theta Terminal took too long to answer ${url} (${cause}). Days already pulled are cached, so load again to resume.`;
      }
      return `No Theta Terminal answered at ${url} (${cause}). Start the Terminal and press Check again.`;
    }
    case "api": {
      const name = member_text(detail, "name");
      const message = member_text(detail, "message").trim();
      const sentence = Object.hasOwn(terminal_error_texts, name)
        ? terminal_error_texts[name]
        : "The Theta Terminal refused the request";
      const text = `${sentence} (${member_text(detail, "status")} ${name}).`;
      return message === "" ? text : `${text} ${message}`;
    }
    case "parse":
      return `Could not read the Theta Terminal's response (${text_of(detail)}).`;
    case "request":
      return sentence_case(text_of(detail));
    default:
      return generic_error_text(lower);
  }
}

function databento_api_text(detail: unknown): string {
  const status = Number(member_text(detail, "status"));
  const said = member_text(detail, "detail").trim();
  if (status === 401) {
    return "Databento did not recognise this API key. Check the key and save it again.";
  }
  if (status === 403) {
    const text =
      "This API key is not entitled to OPRA.PILLAR. Accept the OPRA licence in your Databento account, then save the key again.";
    return said === "" ? text : `${text} Databento answered ${status}. ${said}`;
  }
  if (status === 429 || (status >= 502 && status <= 504)) {
    return `Databento kept timing out or limiting requests (${status}) after three retries. Load again to resume. Days already downloaded stay cached.`;
  }
  return said === "" ? `Databento answered ${status}.` : `Databento answered ${status}. ${said}`;
}

function databento_text(lower: ErrorShaped): string {
  const detail = detail_of(lower);
  switch (lower.error) {
    case "unreachable":
      return `Could not reach Databento at ${member_text(detail, "url")} (${member_text(detail, "cause")}). Check the network connection. Days already downloaded stay cached.`;
    case "api":
      return databento_api_text(detail);
    case "parse":
      return `Could not read Databento's response (${text_of(detail)}).`;
    case "request":
      return sentence_case(text_of(detail));
    default:
      return generic_error_text(lower);
  }
}

function cache_text(lower: ErrorShaped): string {
  const detail = detail_of(lower);
  switch (lower.error) {
    case "io":
      return `Cannot read or write ${member_text(detail, "path")} (${member_text(detail, "cause")}).`;
    case "format":
      return `${member_text(detail, "path")} is not a readable cache file (${member_text(detail, "cause")}).`;
    case "key":
      return `Invalid cache key (${text_of(detail)}).`;
    default:
      return generic_error_text(lower);
  }
}

function backtest_text(lower: ErrorShaped): string {
  switch (lower.error) {
    case "no_legs":
      return "The strategy has no legs.";
    case "zero_size":
      return "Position size is zero.";
    case "zero_max_concurrent":
      return "Max concurrent positions is zero.";
    case "no_data":
      return "No market data in the backtest range.";
    case "bad_time":
      return `Expected a time as HH:MM, got "${text_of(detail_of(lower))}".`;
    default:
      return generic_error_text(lower);
  }
}

function sweep_text(lower: ErrorShaped): string {
  const detail = detail_of(lower);
  switch (lower.error) {
    case "empty_axis":
      return sentence_case(`${text_of(detail)} has no values`);
    case "leg_out_of_range":
      return `The strategy has no leg ${Number(detail) + 1}.`;
    case "too_many_combinations":
      return `${Number(detail).toLocaleString("en-US")} combinations exceeds the 10,000 limit.`;
    case "backtest":
      return is_error_shaped(detail) ? backtest_text(detail) : generic_error_text(lower);
    default:
      return generic_error_text(lower);
  }
}

function file_rule(file: string, noun: string, lower: ErrorShaped): string {
  switch (lower.error) {
    case "malformed":
      return `${file} is not readable as ${noun} (${text_of(detail_of(lower))}).`;
    case "io":
      return sentence_case(text_of(detail_of(lower)));
    default:
      return generic_error_text(lower);
  }
}

const nested_texts: Readonly<Record<string, (lower: ErrorShaped) => string>> = {
  theta: terminal_text,
  databento: databento_text,
  store: cache_text,
  backtest: backtest_text,
  sweep: sweep_text,
  library: (lower) =>
    lower.error === "unnamed"
      ? "A strategy needs a name to be saved under."
      : file_rule("strategies.json", "strategies", lower),
  settings: (lower) => file_rule("data-settings.json", "settings", lower),
};

export function describe_error(value: unknown): string {
  if (!is_error_shaped(value)) {
    if (value instanceof Error) return value.message;
    if (typeof value === "string") return value;
    return typeof value === "object" && value !== null ? JSON.stringify(value) : String(value);
  }
  const detail = detail_of(value);
  switch (value.error) {
    case "no_chain":
      return "No chain is loaded. Load one under Data first.";
    case "no_source":
      return "Some days in this window are not in the cache, and Cached only downloads nothing. Pick a vendor under Source to fetch them.";
    case "cancelled":
      return "Load stopped. Days already downloaded stay cached, so loading this window again resumes.";
    case "request":
      return sentence_case(text_of(detail));
    case "save":
      return `Could not save the file (${text_of(detail)}).`;
    case "internal":
      return `Internal error (${text_of(detail)}).`;
  }
  const nested = Object.hasOwn(nested_texts, value.error) ? nested_texts[value.error] : undefined;
  if (nested && is_error_shaped(detail)) return nested(detail);
  return generic_error_text(value);
}
