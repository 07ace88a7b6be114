// The axes column: one row per axis input, its problem under it.
import { use_removal_focus } from "../../blocks/removal_focus";
import { AXIS_KIND_INFO, AXIS_KINDS, is_axis_kind } from "./axis_kinds";
import { available_axes, with_kind, type AxisInput } from "./axis_inputs";

type AxisEditorProps = {
  inputs: AxisInput[];
  errors: (string | null)[];
  legs: number;
  on_change: (inputs: AxisInput[]) => void;
};

export function AxisEditor({ inputs, errors, legs, on_change }: AxisEditorProps) {
  const rows = use_removal_focus<HTMLDivElement>();
  const replace = (position: number, input: AxisInput) =>
    on_change(inputs.map((old, index) => (index === position ? input : old)));
  return (
    <div class="axes" ref={rows.list}>
      {inputs.map((input, position) => (
        <div class="axis-item" key={position}>
          <div class="axis-row">
            <KindSelect
              inputs={inputs}
              legs={legs}
              position={position}
              on_change={(kind) => replace(position, with_kind(inputs, legs, position, kind))}
            />
            {input.axis === "leg_strike" && (
              <LegSelect
                inputs={inputs}
                legs={legs}
                position={position}
                on_change={(leg) => replace(position, { ...input, leg })}
              />
            )}
            <input
              type="text"
              class="axis-values"
              value={input.text}
              placeholder={AXIS_KIND_INFO[input.axis].placeholder}
              aria-label={`values of axis ${position + 1}`}
              onInput={(event) => replace(position, { ...input, text: event.currentTarget.value })}
            />
            <button
              type="button"
              class="toggle"
              onClick={() => {
                rows.removing(position);
                on_change(inputs.filter((_, index) => index !== position));
              }}
            >
              Remove
            </button>
          </div>
          {errors[position] !== null && <span class="error axis-error">{errors[position]}</span>}
        </div>
      ))}
    </div>
  );
}

type SelectProps<T> = { inputs: AxisInput[]; legs: number; position: number; on_change: (value: T) => void };

function KindSelect({ inputs, legs, position, on_change }: SelectProps<AxisInput["axis"]>) {
  const own = inputs[position].axis;
  const free = available_axes(inputs, legs, position);
  return (
    <select
      value={own}
      aria-label={`rule of axis ${position + 1}`}
      onChange={(event) => {
        const kind = event.currentTarget.value;
        if (is_axis_kind(kind)) on_change(kind);
      }}
    >
      {AXIS_KINDS.map((kind) => (
        <option key={kind} value={kind} disabled={kind !== own && !free.includes(kind)}>
          {AXIS_KIND_INFO[kind].caption}
        </option>
      ))}
    </select>
  );
}

function LegSelect({ inputs, legs, position, on_change }: SelectProps<number>) {
  const own = inputs[position].leg;
  const taken = (leg: number) =>
    inputs.some((input, index) => index !== position && input.axis === "leg_strike" && input.leg === leg);
  return (
    <select
      value={own}
      style={{ width: "110px" }}
      aria-label={`leg of axis ${position + 1}`}
      onChange={(event) => on_change(Number(event.currentTarget.value))}
    >
      {Array.from({ length: legs }, (_, leg) => (
        <option key={leg} value={leg} disabled={leg !== own && taken(leg)}>
          leg {leg + 1}
        </option>
      ))}
    </select>
  );
}
