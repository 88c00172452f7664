// An update feed on loopback for the scenario: its manifest offers 2.3.2, so
// that the About page and the update window have a release to show.
import { createHash } from "node:crypto";
import { createServer } from "node:http";

export async function startUpdateFeed() {
  const pkg = Buffer.from("stand-in package");
  const digest = createHash("sha256").update(pkg).digest("base64");
  const manifest = {
    schemaVersion: 1,
    version: "2.3.2",
    name: "禾岚 2.3.2",
    notes: "会员列表加载更快\n修复打印小票时偶发的乱码",
    publishedAt: "2026-12-01T08:00:00Z",
    artifacts: [{ url: "/tellam/tellam-2.3.2.tar.gz", platform: "linux", arch: "amd64", size: pkg.length, digest }],
  };
  const server = createServer((req, res) => {
    const path = (req.url || "/").split("?")[0];
    if (path === "/tellam/stable.json") {
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify(manifest));
    } else if (path === "/tellam/tellam-2.3.2.tar.gz") {
      res.writeHead(200, { "Content-Type": "application/octet-stream" });
      res.end(pkg);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/tellam/stable.json`,
    stop: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}
