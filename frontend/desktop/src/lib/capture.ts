// Turning key capture on and off: the program answers calls on several
// threads, so each call waits for the one before it (a quick click then Esc
// must not leave capture on), and a page that goes away while capturing
// turns capture off on its way out.
type CaptureCall = (active: boolean) => Promise<unknown>;

let chain: Promise<unknown> = Promise.resolve();
let capturing: CaptureCall | null = null;

export function setCapture(call: CaptureCall, active: boolean): Promise<unknown> {
  capturing = active ? call : null;
  const next = chain.then(() => call(active));
  chain = next.catch(() => undefined);
  return next;
}

if (typeof window !== "undefined") {
  window.addEventListener("pagehide", () => {
    if (capturing) void setCapture(capturing, false);
  });
}
