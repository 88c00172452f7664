// What a failed bound call tells the operator: each validation message at
// its field, anything else as one sentence.

export interface FieldError {
  field: string;
  message: string;
}

function causeErrors(err: unknown): FieldError[] {
  if (!err || typeof err !== "object") return [];
  const cause = (err as { cause?: unknown }).cause;
  if (!cause || typeof cause !== "object") return [];
  const list = (cause as { errors?: unknown }).errors;
  if (!Array.isArray(list)) return [];
  return list.filter(
    (e): e is FieldError =>
      !!e && typeof e === "object" && typeof (e as FieldError).field === "string" && typeof (e as FieldError).message === "string",
  );
}

// Field path → first message for it (a field may fail several rules; the
// first is the one to fix first).
export function fieldErrors(err: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  for (const e of causeErrors(err)) {
    if (!(e.field in out)) out[e.field] = e.message;
  }
  return out;
}

export function hasFieldErrors(err: unknown): boolean {
  return causeErrors(err).length > 0;
}

// Field errors whose path is not one of the form's own fields: they still
// have to be shown somewhere.
export function strayFieldErrors(err: unknown, known: readonly string[]): string[] {
  return causeErrors(err)
    .filter((e) => !known.includes(e.field))
    .map((e) => e.message);
}

export function errorText(err: unknown): string {
  if (err && typeof err === "object") {
    const e = err as { kind?: unknown; message?: unknown };
    // A service that this build does not carry yet.
    if (e.kind === "ReferenceError") return "该功能尚未开放";
    if (typeof e.message === "string" && e.message !== "") return e.message;
  }
  if (typeof err === "string" && err !== "") return err;
  return "操作失败，请稍后重试";
}
