// Reading the comma-separated values of one axis as the user types them.
import type { ValueKind } from "./axis_kinds";

// No blanks inside and no exponent: "5.", ".5" and "-0.5" read, "1e3" does not.
const PLAIN_NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)$/;
const TIME = /^(\d{1,2}):(\d{2})$/;
const OFF_WORDS = ["off", "none", "-"];

export function split_values(text: string): string[] {
  return text
    .split(",")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

export function is_off_word(piece: string): boolean {
  return OFF_WORDS.includes(piece.toLowerCase());
}

export function plain_number(piece: string): number | null {
  return PLAIN_NUMBER.test(piece) ? Number(piece) : null;
}

export function is_time(piece: string): boolean {
  const match = TIME.exec(piece);
  return match !== null && Number(match[1]) <= 23 && Number(match[2]) <= 59;
}

const is_whole = (number: number | null, minimum: number) =>
  number !== null && Number.isInteger(number) && number >= minimum;

const ACCEPTS: Readonly<Record<ValueKind, (piece: string) => boolean>> = {
  count: (piece) => is_whole(plain_number(piece), 0),
  positive_count: (piece) => is_whole(plain_number(piece), 1),
  number: (piece) => plain_number(piece) !== null,
  positive_number: (piece) => (plain_number(piece) ?? 0) > 0,
  time: is_time,
};

export const VALUE_KIND_DESCRIPTIONS: Readonly<Record<ValueKind, string>> = {
  count: "whole numbers 0 or more",
  positive_count: "whole numbers 1 or more",
  number: "numbers",
  positive_number: "numbers above 0",
  time: "times as HH:MM between 00:00 and 23:59",
};

export function accepts_piece(kind: ValueKind, piece: string): boolean {
  return ACCEPTS[kind](piece);
}
