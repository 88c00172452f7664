// The Idempotency-Key of a money action. An answer lost on the shop's Wi-Fi
// may come after the money was booked; the operator's next press of the same
// button must then find the booking, not make a second one. So a confirmed
// action keeps its key until it is known to have gone through, and any
// other action (another member, amount or cart) gets a key of its own.

// 32 hex characters from the browser's random source. `getRandomValues`,
// unlike `randomUUID`, works on a page served over plain HTTP, as the phone
// pages are.
export function newActionKey(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

export class ActionKeys {
  private last: { action: string; key: string } | null = null;

  constructor(private readonly fresh: () => string = newActionKey) {}

  // The key to send `action` (the route and body) with: the previous one
  // when this is that same action pressed again, else a new one.
  keyFor(route: string, body: unknown): string {
    const action = `${route} ${JSON.stringify(body)}`;
    if (this.last?.action !== action) this.last = { action, key: this.fresh() };
    return this.last.key;
  }

  // The action went through: pressing again is a new action.
  done(): void {
    this.last = null;
  }
}
