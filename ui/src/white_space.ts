// White space off both ends as the core removes it: the characters of the Unicode White_Space
// property. JavaScript's own trim differs at two of them: it keeps U+0085 and removes U+FEFF.
const ENDS = /^\p{White_Space}+|\p{White_Space}+$/gu;

export function trim_white_space(text: string): string {
  return text.replace(ENDS, "");
}
