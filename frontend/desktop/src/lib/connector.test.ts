import { describe, expect, it } from "vitest";
import { clientSnippet } from "./connector";

describe("the AI client's configuration", () => {
  it("names the endpoint and sends the key as a bearer header, indented by two spaces", () => {
    expect(clientSnippet("http://127.0.0.1:17832/mcp", "tl_abc")).toBe(
      [
        "{",
        '  "mcpServers": {',
        '    "tellam-connector": {',
        '      "type": "streamableHttp",',
        '      "url": "http://127.0.0.1:17832/mcp",',
        '      "headers": {',
        '        "Authorization": "Bearer tl_abc"',
        "      },",
        '      "disabled": false',
        "    }",
        "  }",
        "}",
      ].join("\n"),
    );
  });

  it("is empty until both the endpoint and the key are known", () => {
    expect(clientSnippet("", "tl_abc")).toBe("");
    expect(clientSnippet("http://127.0.0.1:17832/mcp", "")).toBe("");
  });
});
