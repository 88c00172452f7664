// Type-checked with the pages and never run: each call under a directive
// must be refused by the generated client, or the build stops on the
// directive that expected an error. What the program would refuse at run
// time (no such method, the wrong argument) the pages' build refuses first.
import { call } from "./bridge";

export function refusedCalls(): void {
  // @ts-expect-error: the program binds no method "Lsit"
  void call("Member", "Lsit", { page: 1, pageSize: 10 });
  // @ts-expect-error: nor a service "Membre"
  void call("Membre", "Get", 7);
  // @ts-expect-error: Member.Get takes the member's id, a number
  void call("Member", "Get", "7");
  // @ts-expect-error: and cannot go without it
  void call("Member", "Get");
  // @ts-expect-error: a request record's field of the wrong type
  void call("Member", "List", { page: "1" });
  // @ts-expect-error: a method without an argument takes none
  void call("Member", "DownloadImportTemplate", 1);
}

// The answer is typed too.
export function acceptedCall(): Promise<number> {
  return call("Member", "Get", 7).then((m) => m.id);
}
