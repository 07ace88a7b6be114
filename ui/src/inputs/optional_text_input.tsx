import { useEffect, useState } from "preact/hooks";
import { optional_text, text_for_optional_text } from "./input_text";

type OptionalTextInputProps = {
  value: string | null;
  on_change: (value: string | null) => void;
  placeholder?: string;
};

// The `optional_text_input` building block: blank means off, anything else is kept as typed.
export function OptionalTextInput({ value, on_change, placeholder = "off" }: OptionalTextInputProps) {
  const [text, set_text] = useState(value ?? "");
  useEffect(() => set_text((shown) => text_for_optional_text(shown, value)), [value]);
  return (
    <input
      type="text"
      value={text}
      placeholder={placeholder}
      onInput={(event) => {
        set_text(event.currentTarget.value);
        on_change(optional_text(event.currentTarget.value));
      }}
    />
  );
}
