// The building blocks every tab is made of; class names are those of the stylesheet.
import type { ComponentChildren } from "preact";

export type Fact = { label: string; value: ComponentChildren };

export function Facts({ items }: { items: Fact[] }) {
  return (
    <div class="facts">
      {items.map((fact) => (
        <div class="fact" key={fact.label}>
          <span class="muted">{fact.label}</span>
          <span class="fact-value">{fact.value}</span>
        </div>
      ))}
    </div>
  );
}

type StripProps = {
  title: ComponentChildren;
  facts?: Fact[];
  action?: ComponentChildren;
  children?: ComponentChildren;
};

// The head of a tab: title, facts, one action at the far end, then optional further content.
export function Strip({ title, facts, action, children }: StripProps) {
  return (
    <div class="strip">
      <div class="strip-head">
        <span class="strip-title">{title}</span>
        {facts && <Facts items={facts} />}
        {action}
      </div>
      {children}
    </div>
  );
}

type BlockProps = { title: string; aside?: ComponentChildren; children?: ComponentChildren };

export function Block({ title, aside, children }: BlockProps) {
  return (
    <section class="block">
      <header class="block-head">
        <h2>{title}</h2>
        {aside}
      </header>
      {children}
    </section>
  );
}

export function Note({ children }: { children: ComponentChildren }) {
  return <p class="note">{children}</p>;
}

// Shows nothing while there is no error.
export function ErrorLine({ text }: { text: string | null }) {
  return text === null ? null : <p class="error">{text}</p>;
}

export function Toolbar({ children }: { children: ComponentChildren }) {
  return <div class="toolbar">{children}</div>;
}

// "waiting" keeps the plain dot; "up" and "down" colour it.
export type StatusState = "waiting" | "up" | "down";

export function Status({ state, children }: { state: StatusState; children: ComponentChildren }) {
  return (
    <div class="status">
      <span class={state === "waiting" ? "dot" : `dot ${state}`} />
      <span>{children}</span>
    </div>
  );
}

// A wide field takes two columns of a form, for a control whose captions are longer than one.
type FieldProps = { caption: string; inline?: boolean; wide?: boolean; children: ComponentChildren };

export function Field({ caption, inline, wide, children }: FieldProps) {
  return (
    <label class={["field", inline && "inline", wide && "wide"].filter(Boolean).join(" ")}>
      {caption}
      {children}
    </label>
  );
}
