// A select over a fixed list of choices, each a value and its caption, in the order shown.
export type Choice<T extends string> = readonly [value: T, caption: string];

type SelectInputProps<T extends string> = {
  value: T;
  choices: readonly Choice<T>[];
  on_change: (value: T) => void;
};

export function SelectInput<T extends string>({ value, choices, on_change }: SelectInputProps<T>) {
  return (
    <select value={value} onChange={(event) => on_change(event.currentTarget.value as T)}>
      {choices.map(([choice, caption]) => (
        <option key={choice} value={choice}>
          {caption}
        </option>
      ))}
    </select>
  );
}
