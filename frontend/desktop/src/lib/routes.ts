import { on } from "./bridge";

// The program sends the main page the route to show as soon as the page
// reports ready, which is before the lazily loaded main layout is on screen.
// The last such route is kept until the layout takes over.
let pending = "";
let taker: ((route: string) => void) | null = null;
let listening = false;

export function listenForRoutes(): void {
  if (listening) return;
  listening = true;
  on<string>("menu-navigate", (e) => {
    if (typeof e.data !== "string" || e.data === "") return;
    if (taker) taker(e.data);
    else pending = e.data;
  });
}

// Hands the kept route (if any) and every later one to `go`, until the
// returned function is called.
export function takeRoutes(go: (route: string) => void): () => void {
  taker = go;
  if (pending !== "") {
    const r = pending;
    pending = "";
    go(r);
  }
  return () => {
    if (taker === go) taker = null;
  };
}
