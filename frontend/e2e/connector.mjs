// The AI connector as an AI client on this computer uses it: the program is
// started with the connector switched on at a free port under a known key,
// and tools are called over its endpoint.
import assert from "node:assert/strict";
import { freePort } from "./lib.mjs";

const key = "tl_e2eConnectorKey0123456789abcdefghijklmnopqrst";

// The program's environment for a screen that calls tools; `connector`
// learns the port.
export async function connectorEnv(connector) {
  connector.port = await freePort();
  return { TELLAM_CONNECTOR_ENABLED: "true", TELLAM_CONNECTOR_PORT: String(connector.port), TELLAM_CONNECTOR_TOKEN: key };
}

// One tool call; its result (structuredContent, content, isError).
export async function callTool(connector, name, args = {}) {
  const r = await fetch(`http://127.0.0.1:${connector.port}/mcp`, {
    method: "POST",
    headers: { Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
    body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "tools/call", params: { name, arguments: args } }),
  });
  assert.equal(r.status, 200, await r.clone().text());
  const answer = await r.json();
  assert.ok(answer.result, JSON.stringify(answer));
  return answer.result;
}
