// The receipt printer of the screens that print: the private CUPS server's
// raw queue (scripts/with-cups) and a sink on loopback that stands in for
// the printer's device and keeps what each job delivered.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import net from "node:net";

// A CUPS command-line tool against the private server (CUPS_SERVER).
export function cups(tool, ...args) {
  const path = ["/usr/sbin", "/usr/bin", "/sbin"].map((d) => `${d}/${tool}`).find((p) => existsSync(p)) || tool;
  execFileSync(path, args, { stdio: ["ignore", "ignore", "inherit"] });
}

// The private CUPS server's test queue; null, with a line saying that `what`
// is skipped, when the screen runs without one.
export function cupsTestQueue(what) {
  const queue = process.env.TELLAM_TEST_CUPS_QUEUE || "";
  if (queue && process.env.CUPS_SERVER) return queue;
  console.log(`skip  ${what}: no private CUPS server (run under scripts/with-cups)`);
  return null;
}

// The device end of `queue`: a listener on a port the system chose, which
// the queue is then pointed at, so that screens printing at the same time
// never share a device.
export async function openSink(queue) {
  const jobs = [];
  const server = net.createServer((socket) => {
    const chunks = [];
    socket.on("data", (c) => chunks.push(c));
    socket.on("end", () => jobs.push(Buffer.concat(chunks)));
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  cups("lpadmin", "-p", queue, "-v", `socket://127.0.0.1:${server.address().port}`);
  return { jobs, close: () => new Promise((r) => server.close(r)) };
}

// The text lines of an ESC/POS receipt, GBK decoded, commands left out.
export function receiptLines(bytes) {
  const text = [];
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    if (b === 0x1b || b === 0x1c || b === 0x1d) {
      const cmd = bytes[i + 1];
      if (b === 0x1b && cmd === 0x40) i += 2;
      else if (b === 0x1c && cmd === 0x26) i += 2;
      else if (b === 0x1d && cmd === 0x56) i += 4;
      else i += 3;
      continue;
    }
    text.push(b);
    i += 1;
  }
  return new TextDecoder("gbk").decode(Buffer.from(text)).split("\n");
}
