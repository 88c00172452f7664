// The AI client's configuration for this program's connector: the endpoint
// and the key as a bearer header, so the key never sits in an address the
// client might log. Empty while either is unknown.
export function clientSnippet(endpoint: string, token: string): string {
  if (!endpoint || !token) return "";
  const config = {
    mcpServers: {
      "tellam-connector": {
        type: "streamableHttp",
        url: endpoint,
        headers: { Authorization: `Bearer ${token}` },
        disabled: false,
      },
    },
  };
  return JSON.stringify(config, null, 2);
}
