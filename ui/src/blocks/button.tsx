import type { ComponentChildren, Ref } from "preact";

type ButtonProps = {
  class: string;
  disabled?: boolean;
  onClick: () => void;
  title?: string;
  ref?: Ref<HTMLButtonElement>;
  children: ComponentChildren;
};

// A disabled button stays focusable: it is marked aria-disabled and ignores presses. The disabled
// attribute would drop keyboard focus to the page body whenever a button disables itself as it acts.
export function Button({ class: name, disabled = false, onClick, title, ref, children }: ButtonProps) {
  return (
    <button
      type="button"
      class={name}
      aria-disabled={disabled ? "true" : undefined}
      title={title}
      ref={ref}
      onClick={disabled ? undefined : onClick}
    >
      {children}
    </button>
  );
}

// A caption that changes while its button acts keeps the width of the widest of the button's
// captions, so nothing beside the button moves. The others take no height and are neither seen nor
// read out.
export function SteadyCaption({ text, captions }: { text: string; captions: readonly string[] }) {
  return (
    <span class="steady">
      {text}
      {captions
        .filter((other) => other !== text)
        .map((other) => (
          <span key={other} class="spare" aria-hidden="true">
            {other}
          </span>
        ))}
    </span>
  );
}
