// The text rules of the inputs. An input keeps its own text, so a half-typed number such as "1."
// or "-" is never replaced while the user types.

export type NumberRules = { whole?: boolean; minimum?: number };

// Plain decimal notation with an optional exponent: "0x10" or "0b1" are not read as numbers.
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

// The number a text reads as; null for an empty, blank or unreadable text.
export function read_number(text: string): number | null {
  const trimmed = text.trim();
  if (!DECIMAL.test(trimmed)) return null;
  const number = Number(trimmed);
  return Number.isFinite(number) ? number : null;
}

// The value an edit reports, or null when it reports nothing. Math.round takes a half towards the
// larger number, -2.5 to -2 included.
export function number_from_text(text: string, rules: NumberRules): number | null {
  const read = read_number(text);
  if (read === null) return null;
  const number = rules.whole ? Math.round(read) : read;
  return rules.minimum !== undefined && number < rules.minimum ? rules.minimum : number;
}

export function write_number(value: number | null): string {
  return value === null ? "" : String(value);
}

// The text to show once the value changed from outside: kept when it already reads as the value.
export function text_for_value(text: string, value: number | null): string {
  return read_number(text) === value ? text : write_number(value);
}

// An optional text rule is off when nothing but blanks is typed; otherwise the text stands as typed.
export function optional_text(text: string): string | null {
  return text.trim() === "" ? null : text;
}

export function text_for_optional_text(text: string, value: string | null): string {
  return optional_text(text) === value ? text : (value ?? "");
}
