// A text input whose text is upper-cased as it is typed, the caret kept where it was.
export function UpperCaseInput({ value, on_change }: { value: string; on_change: (value: string) => void }) {
  return (
    <input
      type="text"
      value={value}
      onInput={(event) => {
        const input = event.currentTarget;
        const upper = input.value.toUpperCase();
        if (upper !== input.value) {
          const caret = Math.min(input.selectionStart ?? upper.length, upper.length);
          input.value = upper;
          input.setSelectionRange(caret, caret);
        }
        on_change(upper);
      }}
    />
  );
}
