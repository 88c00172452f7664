// Suggestions for a text field, asked for a moment after typing stops. Only
// the answer for the latest keyword counts: one that comes back after the
// field changed again, or after `cancel` (the field lost the focus or was
// cleared), is dropped, so a slow answer never replaces a newer one.
export class Suggester<T> {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private asked = 0;

  constructor(
    private readonly ask: (keyword: string) => Promise<T[]>,
    private readonly show: (list: T[]) => void,
    private readonly delayMs: number,
  ) {}

  typed(text: string): void {
    this.cancel();
    const keyword = text.trim();
    if (keyword === "") {
      this.show([]);
      return;
    }
    const mine = this.asked;
    this.timer = setTimeout(() => {
      this.timer = undefined;
      // A failed answer offers nothing; the field itself still works.
      this.ask(keyword).then(
        (list) => mine === this.asked && this.show(list),
        () => mine === this.asked && this.show([]),
      );
    }, this.delayMs);
  }

  cancel(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.asked++;
  }
}
