import { Note } from "../blocks/blocks";

// Shown when no host provides the bridge, for example in a plain browser on the development server.
export function PreviewNote() {
  return (
    <Note>
      Browser preview. Run <code>make run</code> in the project folder to start Kestrune with its
      engine; this page then opens in the application window.
    </Note>
  );
}
