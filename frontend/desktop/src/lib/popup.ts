import { win } from "./bridge";

// A popup window stays hidden until its page has something to show (the
// pool shows it after two seconds otherwise); this shows it once.
export function showWhenReady(): () => void {
  let shown = false;
  return () => {
    if (shown) return;
    shown = true;
    void win.show();
  };
}
