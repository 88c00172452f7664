// The AI connector as an AI client on this computer uses it: the program is
// started with the connector switched on at a free port under a known key
// (a screen's `env`), and tools are called over its endpoint.
import assert from "node:assert/strict";
import { freePort } from "./lib.mjs";

export async function connectorEnv() {
  return {
    TELLAM_CONNECTOR_ENABLED: "true",
    TELLAM_CONNECTOR_PORT: String(await freePort()),
    TELLAM_CONNECTOR_TOKEN: "tl_e2eConnectorKey0123456789abcdefghijklmnopqrst",
  };
}

// One tool call over the endpoint of the program started with `env`; its
// result (structuredContent, content, isError).
export async function callTool(env, name, args = {}) {
  const r = await fetch(`http://127.0.0.1:${env.TELLAM_CONNECTOR_PORT}/mcp`, {
    method: "POST",
    headers: { Authorization: `Bearer ${env.TELLAM_CONNECTOR_TOKEN}`, "Content-Type": "application/json" },
    body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/call", params: { name, arguments: args } }),
  });
  assert.equal(r.status, 200, await r.clone().text());
  const answer = await r.json();
  assert.ok(answer.result, JSON.stringify(answer));
  return answer.result;
}
