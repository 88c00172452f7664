import { afterAll, beforeAll, describe, expect, it } from "vitest";

// A stand-in for the bridge script: events are delivered by hand.
const handlers: ((e: { name: string; data: unknown; sender: string }) => void)[] = [];
const send = (data: unknown) => handlers.forEach((h) => h({ name: "menu-navigate", data, sender: "" }));

beforeAll(() => {
  (globalThis as { window?: unknown }).window = {
    tellam: { on: (_: string, h: (typeof handlers)[number]) => (handlers.push(h), () => {}) },
  };
});
afterAll(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("routes sent to the main page", () => {
  it("keeps the last route sent before the layout is there, then hands on every later one", async () => {
    const { listenForRoutes, takeRoutes } = await import("./routes");
    listenForRoutes();
    listenForRoutes();
    send("/members");
    send("");
    send(42);
    send("/bills");
    const seen: string[] = [];
    const stop = takeRoutes((r) => seen.push(r));
    send("/admins");
    expect(seen).toEqual(["/bills", "/admins"]);

    stop();
    send("/about");
    const later: string[] = [];
    takeRoutes((r) => later.push(r));
    expect(seen).toEqual(["/bills", "/admins"]);
    expect(later).toEqual(["/about"]);
  });
});
