import { useEffect, useState } from "preact/hooks";
import { number_from_text, text_for_value, write_number, type NumberRules } from "./input_text";

type Shown = { placeholder?: string; title?: string };

type NumberInputProps = NumberRules &
  Shown & { value: number; on_change: (value: number) => void };

type OptionalNumberInputProps = NumberRules &
  Shown & { value: number | null; on_change: (value: number | null) => void };

type DecimalInputProps = NumberRules &
  Shown & {
    value: number | null;
    // Called with the new number, or with null for a blank text when blank means off.
    report: (value: number | null) => void;
    blank_is_off: boolean;
  };

function DecimalInput(props: DecimalInputProps) {
  const { value, report, blank_is_off, whole, minimum, placeholder, title } = props;
  const [text, set_text] = useState(() => write_number(value));
  // The text follows the value only when the value changes and the text does not already read as it.
  useEffect(() => set_text((shown) => text_for_value(shown, value)), [value]);
  const edit = (typed: string) => {
    set_text(typed);
    if (blank_is_off && typed.trim() === "") return report(null);
    const number = number_from_text(typed, { whole, minimum });
    if (number !== null) report(number);
  };
  return (
    <input
      type="text"
      inputMode="decimal"
      value={text}
      placeholder={placeholder}
      title={title}
      onInput={(event) => edit(event.currentTarget.value)}
    />
  );
}

// The `number_input` building block.
export function NumberInput({ value, on_change, ...rest }: NumberInputProps) {
  return (
    <DecimalInput
      {...rest}
      value={value}
      blank_is_off={false}
      report={(number) => number !== null && on_change(number)}
    />
  );
}

// The `optional_number_input` building block: a blank text turns the rule off.
export function OptionalNumberInput({ on_change, placeholder = "off", ...rest }: OptionalNumberInputProps) {
  return <DecimalInput {...rest} placeholder={placeholder} blank_is_off={true} report={on_change} />;
}
