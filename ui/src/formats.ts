// Display formats shared by every tab. Dates are UTC calendar days: local-time getters would shift
// a day number by one west of UTC.

export const MISSING = "—";
export const AWAITED = "…";
export const RANGE = " → ";
export const PARTS = " · ";

const DAY_MS = 86_400_000;

const pad2 = (n: number) => String(n).padStart(2, "0");

export function format_day(day: number): string {
  const date = new Date(day * DAY_MS);
  const year = String(date.getUTCFullYear()).padStart(4, "0");
  return `${year}-${pad2(date.getUTCMonth() + 1)}-${pad2(date.getUTCDate())}`;
}

// The value of a date field, YYYY-MM-DD; anything else gives null.
export function parse_day(text: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const date = new Date(0);
  // setUTCFullYear, not Date.UTC: Date.UTC maps the years 0 to 99 onto 1900 to 1999.
  date.setUTCFullYear(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return Math.floor(date.getTime() / DAY_MS);
}

export function format_minute(minute: number): string {
  return `${pad2(Math.floor(minute / 60))}:${pad2(minute % 60)}`;
}

export function format_minute_second(minute: number, second: number): string {
  return `${format_minute(minute)}:${pad2(second)}`;
}

const cents = new Intl.NumberFormat("en-US", {
  style: "currency",
  currency: "USD",
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

const dollars = new Intl.NumberFormat("en-US", {
  style: "currency",
  currency: "USD",
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
});

// The magnitude is formatted and the sign put in front by hand: Intl writes -0 as "-$0.00", and a
// credit of zero is written as the negative of a zero entry value.
function signed_money(amount: number, format: Intl.NumberFormat): string {
  const text = format.format(Math.abs(amount));
  return amount < 0 && /[1-9]/.test(text) ? `-${text}` : text;
}

export function format_money(amount: number): string {
  return signed_money(amount, cents);
}

export function format_whole_dollars(amount: number): string {
  return signed_money(amount, dollars);
}

export function format_short_money(amount: number): string {
  const size = Math.abs(amount);
  let text: string;
  if (size >= 1_000_000) text = `${(size / 1_000_000).toFixed(1)}m`;
  else if (size >= 1_000) text = `${Math.round(size / 1_000)}k`;
  else text = String(Math.round(size));
  return amount < 0 && /[1-9]/.test(text) ? `-$${text}` : `$${text}`;
}

const SIZE_UNITS = ["B", "KB", "MB", "GB", "TB"];

export function format_size(bytes: number): string {
  let size = bytes;
  let unit = 0;
  while (size >= 1024 && unit < SIZE_UNITS.length - 1) {
    size /= 1024;
    unit += 1;
  }
  const number = size < 10 && unit > 0 ? size.toFixed(1) : String(Math.round(size));
  return `${number} ${SIZE_UNITS[unit]}`;
}

export function format_elapsed(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  if (whole < 60) return `${whole}s`;
  if (whole < 3600) return `${Math.floor(whole / 60)}m ${whole % 60}s`;
  return `${Math.floor(whole / 3600)}h ${Math.floor(whole / 60) % 60}m`;
}

// The web view's own locale decides the grouping.
export function format_count(count: number): string {
  return count.toLocaleString();
}

// A number with a fixed count of decimals; a value that rounds to zero carries no minus sign.
export function format_fixed(value: number, decimals: number): string {
  const text = value.toFixed(decimals);
  return /[1-9]/.test(text) ? text : text.replace("-", "");
}

export function format_percent(value: number, decimals: number): string {
  return `${format_fixed(value, decimals)}%`;
}
