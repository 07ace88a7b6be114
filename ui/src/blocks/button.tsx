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

type SteadyCaptionProps = { idle: string; busy: string; acting: boolean };

// A caption that reads `busy` while its button acts keeps the width of the wider of its two
// captions, so nothing beside the button moves. The caption not shown is generated content that
// takes no height, is neither seen nor read out, and is no part of the button's text.
export function SteadyCaption({ idle, busy, acting }: SteadyCaptionProps) {
  return (
    <span class="steady" data-other={acting ? idle : busy}>
      {acting ? busy : idle}
    </span>
  );
}
